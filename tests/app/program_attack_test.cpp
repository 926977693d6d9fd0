// SPDX-License-Identifier: GPL-3.0-or-later
// The program started as a process, met as a hostile user or a careless script meets it: started
// with its standard streams closed, two instances that want the same place, peers that are gone
// before their turn. It keeps serving its link, loses nothing and says what it refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QFile>
#include <filesystem>
#include <functional>
#include <string>

#include "support/case_names.h"
#include "support/folder_faults.h"
#include "support/link_peers.h"
#include "support/transcript.h"
#include "support/wait_until.h"

namespace marlu {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Waits until `path` exists (a pseudo-terminal's link the program makes).
bool WaitForPath(const std::string& path) {
  std::error_code ec;
  return WaitUntil([&] { return fs::exists(fs::symlink_status(path, ec)); },
                   ProgramProcess::kWaitMs);
}

struct ClosedStreamsCase {
  const char* name;
  std::vector<int> closed;
};

class ClosedStreams : public ::testing::TestWithParam<ClosedStreamsCase> {};

TEST_P(ClosedStreams, TheLinkIsServedAndTheTranscriptHoldsOnlyRecords) {
  // --record with nothing recorded makes the program say so on the standard error at its end: a
  // message that must not land in the transcript when the standard error is closed.
  ProgramProcess p({"--link", "pty:the-link", "--log", "run.log", "--record", "rec.txt"}, true, {},
                   {}, {}, GetParam().closed);
  ASSERT_TRUE(p.Started());
  const std::string link = p.folder.File("the-link");
  ASSERT_TRUE(WaitForPath(link)) << p.Err();
  {
    TerminalPeer peer(link);
    ASSERT_TRUE(peer.Ok());
    EXPECT_EQ(Ask(peer, "\r\n"), Standing(0x80)) << "the link is not served";
  }
  ASSERT_TRUE(p.WaitSignalsWatched());
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
  const std::string log = p.folder.Read("run.log");
  EXPECT_NE(log.find(" in \\r\\n\n"), std::string::npos) << log;
  for (const std::string& line : Records(log)) {
    EXPECT_TRUE(!line.empty() && line[0] >= '0' && line[0] <= '9') << "not a record: " << line;
  }
}

INSTANTIATE_TEST_SUITE_P(ProgramAttack, ClosedStreams,
                         ::testing::Values(ClosedStreamsCase{"InputAndOutput", {0, 1}},
                                           ClosedStreamsCase{"All", {0, 1, 2}},
                                           ClosedStreamsCase{"Error", {2}},
                                           ClosedStreamsCase{"OutputAndError", {1, 2}}),
                         CaseName{});

TEST(ProgramAttack, APseudoTerminalLinkHeldByARunningInstanceIsRefused) {
  ProgramProcess first({"--link", "pty:robot"});
  const std::string link = first.folder.File("robot");
  ASSERT_FALSE(first.LinkAddress().empty()) << first.Err();
  ASSERT_TRUE(fs::is_symlink(link));
  const fs::path terminal = fs::read_symlink(link);

  ProgramProcess second({"--link", QString::fromStdString("pty:" + link)});
  EXPECT_EQ(second.Finish(), 1) << second.Err();
  EXPECT_EQ(second.Out(), "") << "no link line";
  EXPECT_NE(second.Err().find("cannot open the link on pty:" + link), std::string::npos)
      << second.Err();
  EXPECT_NE(second.Err().find("in use"), std::string::npos) << second.Err();

  // The first instance keeps its link, and is reached through it.
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), terminal);
  {
    TerminalPeer peer(link);
    ASSERT_TRUE(peer.Ok());
    EXPECT_EQ(Ask(peer, "\r\n"), Standing(0x80));
  }
  ASSERT_TRUE(first.WaitSignalsWatched());
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Finish(), 0) << first.Err();
  EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "removed by its own program";
}

TEST(ProgramAttack, PeersThatLeftBeforeTheirTurnDoNotShutOutTheNextClient) {
  ProgramProcess p({"--link", "tcp:0"});
  const std::string address = p.LinkAddress();
  ASSERT_FALSE(address.empty()) << p.Err();
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    // Four peers gone before the program looks, then a real client right behind them.
    for (int i = 0; i < 4; ++i) Touch(address);
    TcpPeer client(address);
    ASSERT_TRUE(client.Connected());
    client.Write("\r\n");
    EXPECT_EQ(client.Read(kReply, ProgramProcess::kWaitMs), Standing(0x80))
        << "the client was shut out";
  }
  ASSERT_TRUE(p.WaitSignalsWatched());
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
}

TEST(ProgramAttack, HealthChecksQueuedBeforeAClientAreNotAnsweredOneReadGateApart) {
  ProgramProcess p({"--link", "tcp:0", "--log", "run.log"});
  const std::string address = p.LinkAddress();
  ASSERT_FALSE(address.empty()) << p.Err();
  constexpr int kChecks = 50;
  for (int i = 0; i < kChecks; ++i) Touch(address);
  TcpPeer client(address);
  ASSERT_TRUE(client.Connected());
  client.Write(PoseFileRow(0x80));
  EXPECT_EQ(client.Read(kReply, ProgramProcess::kWaitMs).size(), kReply) << "no reply";
  ASSERT_TRUE(p.WaitSignalsWatched());
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
  const std::string transcript = p.folder.Read("run.log");
  EXPECT_NE(transcript.find(" in @30A80"), std::string::npos) << transcript;
  // Each line answered closes the read gate for the next: the few checks taken while still there
  // are answered, the ones already gone are passed over.
  int answered = 0;
  for (std::size_t at = 0; (at = transcript.find(" in \\n\n", at)) != std::string::npos; ++at) {
    ++answered;
  }
  EXPECT_LT(answered, kChecks / 2) << transcript;
}

struct UnreadableMotion {
  const char* name;
  // Makes the motion file at the path it is given.
  std::function<void(const std::string& path)> make;
  // What --check says after "sim-marlu: <path>: ", and the editor after its path.
  const char* checkSays;
  const char* editorSays;
};

const UnreadableMotion kUnreadableMotions[] = {
    {"FarTooLarge",
     [](const std::string& p) {
       std::FILE* f = std::fopen(p.c_str(), "wb");
       std::fputs(PoseFileRow(0x80).c_str(), f);
       std::fclose(f);
       // A hole: 1.5 GB on the disk's word, nothing on the disk.
       fs::resize_file(p, 1536ULL << 20);
     },
     "1610612736 bytes, more than a motion file can have (1048576)",
     "大きすぎます（1610612736バイト、1048576バイトまで）。"},
    {"Directory", [](const std::string& p) { fs::create_directory(p); },
     "is a directory, not a file", "フォルダです。"},
    {"Fifo", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, "is not a regular file",
     "通常のファイルではありません。"},
};

class UnreadableMotionFile : public ::testing::TestWithParam<UnreadableMotion> {};

TEST_P(UnreadableMotionFile, CheckNamesWhyAndEndsWithStatusTwo) {
  ProgramFolder folder;
  folder.Write("DEF.INI", SampleDefIni());
  folder.Write("calm.txt", PoseFileRow(0x80));
  const std::string path = folder.File("motion.txt");
  GetParam().make(path);
  ProgramProcess p({"--check", "--def-ini", QString::fromStdString(folder.File("DEF.INI")),
                    QString::fromStdString(path), QString::fromStdString(folder.File("calm.txt"))},
                   false);
  EXPECT_EQ(p.Finish(), 2) << p.Err();
  EXPECT_NE(p.Err().find("sim-marlu: " + path + ": " + GetParam().checkSays), std::string::npos)
      << p.Err();
  EXPECT_NE(p.Out().find("calm.txt: 0 findings"), std::string::npos) << "the others are checked";
}

TEST_P(UnreadableMotionFile, TheEditorRefusesItWithAMessage) {
  ProgramFolder folder;
  const std::string path = folder.File("motion.txt");
  GetParam().make(path);
  ProgramProcess p({"--link", "tcp:0", "--edit", QString::fromStdString(path)});
  ASSERT_FALSE(p.LinkAddress().empty()) << p.Err();
  EXPECT_TRUE(p.WaitForError(path + "\n" + GetParam().editorSays)) << p.Err();
  ASSERT_TRUE(p.WaitSignalsWatched());
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
}

INSTANTIATE_TEST_SUITE_P(ProgramAttack, UnreadableMotionFile,
                         ::testing::ValuesIn(kUnreadableMotions), CaseName{});

TEST(ProgramAttack, TheLastLinesFindingsPrecedeTheCloseAndCarryTheLinesTime) {
  ProgramProcess p({"--link", "pty:robot", "--log", "run.log"});
  ASSERT_FALSE(p.LinkAddress().empty()) << p.Err();
  {
    TerminalPeer peer(p.folder.File("robot"));
    ASSERT_TRUE(peer.Ok());
    // Channel 7 swung into the body in 128 ms: collisions and a servo too fast. Its checks run
    // for a while on their own thread; the program is told to end as soon as the reply is in.
    EXPECT_EQ(Ask(peer, ArmIntoWaist("08") + "\r\n").size(), kReply);
    ASSERT_TRUE(p.WaitSignalsWatched());
    p.Signal(SIGTERM);
  }
  ASSERT_EQ(p.Finish(), 0) << p.Err();
  const std::vector<std::string> records = Records(p.folder.Read("run.log"));
  std::string receivedAt;
  int findings = 0;
  bool closed = false;
  for (const std::string& r : records) {
    const std::string time = TimeOf(r);
    const std::string what = WhatOf(r);
    if (what.starts_with("in @08")) receivedAt = time;
    if (what == "close") closed = true;
    if (!what.starts_with("finding ")) continue;
    ++findings;
    EXPECT_FALSE(closed) << "after the close record: " << r;
    EXPECT_EQ(time, receivedAt) << "stamped with its line's time: " << r;
  }
  EXPECT_TRUE(closed);
  EXPECT_GT(findings, 0) << "the findings were lost:\n" << p.folder.Read("run.log");
}

TEST(ProgramAttack, PoseLinesThatAreNoneAreMarkedAndStillAnsweredAsBefore) {
  ProgramProcess p({"--link", "pty:robot", "--log", "run.log"});
  ASSERT_FALSE(p.LinkAddress().empty()) << p.Err();
  const std::string good = UniformPoseLine("01", 0x80);
  {
    TerminalPeer peer(p.folder.File("robot"));
    ASSERT_TRUE(peer.Ok());
    // A modem's RING drives every channel to 0, as it always did: the reply is the usual one.
    const std::string reply = Ask(peer, "RING\r\n");
    EXPECT_EQ(reply.size(), kReply);
    EXPECT_EQ(reply.substr(0, 3), "a80") << reply;
    WaitStanding(peer);
    EXPECT_EQ(Ask(peer, good + "\r\n").size(), kReply);
    WaitStanding(peer);
    // Channels B and C blank, G half a field.
    std::string holes = good;
    holes.replace(7, 2, "  ");
    holes.replace(10, 2, "xx");
    holes.replace(22, 2, "8 ");
    EXPECT_EQ(Ask(peer, holes + "\r\n").size(), kReply);
    WaitStanding(peer);
  }
  ASSERT_TRUE(p.WaitSignalsWatched());
  p.Signal(SIGTERM);
  ASSERT_EQ(p.Finish(), 0) << p.Err();
  std::vector<std::string> marks;
  std::vector<std::string> records = Records(p.folder.Read("run.log"));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::size_t at = records[i].find(" malformed ");
    if (at == std::string::npos) continue;
    marks.push_back(records[i].substr(at + 1));
    // Right after the reply to its line.
    ASSERT_GE(i, 2u);
    EXPECT_NE(records[i - 1].find(" out "), std::string::npos) << records[i - 1];
  }
  EXPECT_EQ(marks, (std::vector<std::string>{"malformed @ time A-X", "malformed B C G=08"}));
}

TEST(ProgramAttack, AFullDiskIsNamedAndTheTranscriptEndsWithAWholeRecord) {
  ProgramFolder place;
  fs::create_directory(place.File("small"));
  SmallFileSystem small(QString::fromStdString(place.File("small")));
  // Without a file system of our own, a device that is always full.
  const std::string log = small.Ok() ? place.File("small/run.log") : std::string("/dev/full");
  ProgramProcess p({"--link", "pty", "--log", QString::fromStdString(log)});
  const std::string path = p.LinkAddress();
  ASSERT_FALSE(path.empty()) << p.Err();
  TerminalPeer peer(path);
  // Pose-length lines, so a record is cut mid-line when the disk fills.
  const std::string line = UniformPoseLine("01", 0x80);
  for (int i = 0; i < 120 && p.Err().find("transcript stops") == std::string::npos; ++i) {
    ASSERT_EQ(Ask(peer, line + "\r\n").size(), kReply) << "line " << i;
  }
  EXPECT_TRUE(p.WaitForError("No space left on device")) << p.Err();
  EXPECT_EQ(p.Err().find("Unknown error"), std::string::npos) << p.Err();
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 1) << p.Err();
  if (small.Ok()) {
    const std::string kept = place.Read("small/run.log");
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), '\n') << "cut mid-record: ..." << kept.substr(kept.size() - 80);
  }
}

TEST(ProgramAttack, AChannelTableThatIsAFifoIsNamedAsSuchNotAsMissing) {
  ProgramFolder place;
  const std::string fifo = place.File("DEF.INI");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ProgramProcess window({"--def-ini", QString::fromStdString(fifo), "--link", "tcp:0"}, false);
  EXPECT_EQ(window.Finish(), 1) << window.Err();
  EXPECT_NE(window.Err().find(fifo + ": not a regular file"), std::string::npos) << window.Err();
  EXPECT_EQ(window.Err().find("no such file"), std::string::npos) << window.Err();

  place.Write("calm.txt", PoseFileRow(0x80));
  ProgramProcess check({"--check", "--def-ini", QString::fromStdString(fifo),
                        QString::fromStdString(place.File("calm.txt"))},
                       false);
  EXPECT_EQ(check.Finish(), 2) << check.Err();
  EXPECT_NE(check.Err().find(fifo + ": is not a regular file"), std::string::npos) << check.Err();
}

// Values of DEF.INI read otherwise than they are written, said on the standard error by the
// check and by the window alike.
struct DefIniWarningCase {
  const char* name;
  const char* line;  // in place of channel 2's, line 5
  const char* said;
};

class DefIniWarnings : public ::testing::TestWithParam<DefIniWarningCase> {};

TEST_P(DefIniWarnings, AreSaidWithFileAndLine) {
  std::string ini = SampleDefIni();
  const std::string line = "0,B,80,0,,,,";
  ASSERT_NE(ini.find(line), std::string::npos);
  ini.replace(ini.find(line), line.size(), GetParam().line);
  ProgramFolder place;
  place.Write("DEF.INI", ini);
  place.Write("calm.txt", PoseFileRow(0x80));
  const std::string said =
      "sim-marlu: warning: " + place.File("DEF.INI") + ":5: " + GetParam().said;
  ProgramProcess check({"--check", "--def-ini", QString::fromStdString(place.File("DEF.INI")),
                        QString::fromStdString(place.File("calm.txt"))},
                       false);
  check.Finish();
  EXPECT_NE(check.Err().find(said), std::string::npos) << check.Err();

  ProgramProcess window(
      {"--def-ini", QString::fromStdString(place.File("DEF.INI")), "--link", "tcp:0"}, false);
  ASSERT_FALSE(window.LinkAddress().empty()) << window.Err();
  EXPECT_TRUE(window.WaitForError(said)) << window.Err();
  ASSERT_TRUE(window.WaitSignalsWatched());
  window.Signal(SIGTERM);
  EXPECT_EQ(window.Finish(), 0) << window.Err();
}

INSTANTIATE_TEST_SUITE_P(
    ProgramAttack, DefIniWarnings,
    ::testing::Values(
        DefIniWarningCase{"TrimBeyondWhatAServoTakes", "0,B,80,99999999999999999999,,,,",
                          "the trim 99999999999999999999 is beyond -32768 to 32767 and is taken "
                          "as 32767"},
        DefIniWarningCase{"DirectionFarTooLong", "9999999999999999,B,80,0,,,,",
                          "the direction 9999999999999999 is more than one character; only its "
                          "last is read, and it is taken as reversed"}),
    CaseName{});

}  // namespace
}  // namespace marlu
