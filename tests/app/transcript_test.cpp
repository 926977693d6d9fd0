// SPDX-License-Identifier: GPL-3.0-or-later
// The transcript: the record of each link event, the escapes that keep a record on one line and
// unambiguous, and a real file written as the link runs.
#include "app/transcript.h"

#include <gtest/gtest.h>

#include <memory>

#include "link/line_framing.h"
#include "support/fake_toolkit.h"
#include "support/program_folder.h"
#include "support/scripted_port.h"

namespace marlu {
namespace {

TEST(Transcript, Records) {
  LinkEvent opened{LinkEvent::Kind::Opened, 0, "/dev/pts/3"};
  LinkEvent received{LinkEvent::Kind::Received, 0, "@01\r\n"};
  LinkEvent replied{LinkEvent::Kind::Replied, 0, "a00b00#808080\r\n"};
  LinkEvent closed{LinkEvent::Kind::Closed, 0, ""};
  EXPECT_EQ(TranscriptRecord(opened, 0), "0 open /dev/pts/3\n");
  EXPECT_EQ(TranscriptRecord(received, 1520), "1520 in @01\\r\\n\n");
  EXPECT_EQ(TranscriptRecord(replied, 1521), "1521 out a00b00#808080\\r\\n\n");
  EXPECT_EQ(TranscriptRecord(closed, 4294967295u), "4294967295 close\n");
  LinkEvent overflow{LinkEvent::Kind::Overflow, 0, ""};
  overflow.bytes = 4096;
  EXPECT_EQ(TranscriptRecord(overflow, 1700), "1700 overflow 4096\n");
  LinkEvent failed{LinkEvent::Kind::OpenFailed, 0, "COM3"};
  failed.reason = "/dev/ttyS2: Permission denied\r";
  EXPECT_EQ(TranscriptRecord(failed, 12),
            "12 open-failed COM3: /dev/ttyS2: Permission denied\\r\n");
}

TEST(Transcript, FindingRecordsStayOneLineAndKeepTheirText) {
  EXPECT_EQ(FindingRecord("collision", "干渉：腰×左上腕（深さ 142）", 1610),
            "1610 finding collision 干渉：腰×左上腕（深さ 142）\n");
  EXPECT_EQ(FindingRecord("speed", "a\r\nb", 0), "0 finding speed a  b\n");
}

// A transcript of a link on a scripted port, to a real file.
TEST(Transcript, FileHasEveryEventInOrderAsItHappens) {
  testing::FakeToolkit toolkit;
  toolkit.now = 1000;
  auto* port = new testing::ScriptedPort;
  port->peerAddress = "tcp:127.0.0.1:5000";
  RobotCom2 com{std::unique_ptr<SerialDevice>(port)};
  int n = 0;
  ComLink link{toolkit, com,
               [&](std::string& line, std::int16_t) { return "r" + std::to_string(++n) + line; },
               nullptr};
  testing::ProgramFolder folder;
  Transcript transcript(900);
  std::string error;
  ASSERT_TRUE(transcript.Open(folder.File("run.log"), error)) << error;
  transcript.Attach(link);

  ASSERT_TRUE(link.OpenLink("tcp:5000"));
  toolkit.now = 1100;
  port->input = "one\r\nhalf";
  link.ComPump();
  // Flushed per record: the file has them while the link still runs.
  EXPECT_EQ(folder.Read("run.log"),
            "100 open tcp:127.0.0.1:5000\n"
            "200 in one\\r\\n\n"
            "200 out r1one\\r\n"
            // Taken as a pose though it is none: every channel read as 0.
            "200 malformed @ time A-X\n");
  // An overlong line, in pieces small enough for the port to take.
  for (int piece = 0; piece < 25; ++piece) {
    toolkit.now = 1300 + piece;
    port->input = std::string(200, 'z') + (piece == 24 ? "\n" : "");
    link.ComPump();
  }
  link.EndLink();
  transcript.Stop();
  link.OpenLink("tcp:5000");  // no longer recorded

  const std::string log = folder.Read("run.log");
  // The overlong line appears as far as the link kept it.
  const std::string kept = "half" + std::string(kMaxUnfinishedLine - 4, 'z');
  ASSERT_NE(log.find("424 in "), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.find("424 in ")), "424 in " + kept + "\\n\n424 out r2" + kept +
                                                 "\n424 malformed @ time=0A A-X\n" + "424 close\n");
}

// Findings come from a thread of their own, possibly after the link ended: they stand only
// among the records of an open link that is being recorded.
TEST(Transcript, FindingsOnlyWhileTheLinkIsOpenAndRecorded) {
  testing::FakeToolkit toolkit;
  toolkit.now = 1000;
  auto* port = new testing::ScriptedPort;
  port->peerAddress = "tcp:127.0.0.1:5000";
  RobotCom2 com{std::unique_ptr<SerialDevice>(port)};
  ComLink link{toolkit, com, [](std::string& line, std::int16_t) { return line; }, nullptr};
  testing::ProgramFolder folder;
  Transcript transcript(900);
  std::string error;
  ASSERT_TRUE(transcript.Open(folder.File("run.log"), error)) << error;
  transcript.WriteFinding(1000, "speed", "not attached");
  transcript.Attach(link);
  ASSERT_TRUE(link.OpenLink("tcp:5000"));
  transcript.WriteFinding(1010, "speed", "first");
  link.EndLink();
  transcript.WriteFinding(1020, "speed", "after close");
  ASSERT_TRUE(link.OpenLink("tcp:5000"));
  transcript.WriteFinding(1030, "range", "again");
  transcript.Stop();
  transcript.WriteFinding(1040, "speed", "after stop");
  EXPECT_EQ(folder.Read("run.log"),
            "100 open tcp:127.0.0.1:5000\n"
            "110 finding speed first\n"
            "100 close\n"
            "100 open tcp:127.0.0.1:5000\n"
            "130 finding range again\n");
  link.EndLink();
}

TEST(Transcript, NotesAreOneLineEachLikeTheLinkRecords) {
  testing::ProgramFolder folder;
  Transcript transcript(900);
  std::string error;
  ASSERT_TRUE(transcript.Open(folder.File("run.log"), error)) << error;
  transcript.Note(1150, "kept in /tmp/\xE8\xA8\x98.txt");
  transcript.Note(1200, "two\nlines");
  EXPECT_EQ(folder.Read("run.log"),
            "250 note kept in /tmp/\\xE8\\xA8\\x98.txt\n"
            "300 note two\\nlines\n");
  transcript.Stop();
}

TEST(Transcript, AFileThatCannotBeWrittenSaysWhy) {
  Transcript transcript(0);
  std::string error;
  EXPECT_FALSE(transcript.Open("/nonexistent-folder/run.log", error));
  EXPECT_NE(error.find("/nonexistent-folder/run.log"), std::string::npos) << error;
}

}  // namespace
}  // namespace marlu
