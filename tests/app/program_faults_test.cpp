// SPDX-License-Identifier: GPL-3.0-or-later
// The program started as a process, met as a careful user's CI meets it: health checks and
// reconnecting clients on TCP, terminal peers that come and go, a second Ctrl-C, unwritable and
// full targets for the recording and the transcript, bursts, and a channel table far too large.
// Nothing may stall, and nothing may be lost without a word.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QTcpSocket>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/case_names.h"
#include "support/deadline.h"
#include "support/folder_faults.h"
#include "support/link_peers.h"
#include "support/wait_until.h"

namespace marlu {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Long enough for a sanitizer build on a loaded machine; a stalled link never answers at all.
constexpr int kReplyWaitMs = 10000;

// A pause where no sign from the program can be waited for; each use says why.
void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Connections to the program's TCP port that it still holds, taken or queued: established, or
// closed by the client and not yet by the program. Read from the kernel's table of sockets.
int HeldConnections(int port) {
  int held = 0;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      if (!(fields >> slot >> local >> remote >> state)) continue;
      const int localPort = std::stoi(local.substr(local.rfind(':') + 1), nullptr, 16);
      if (localPort == port && (state == "01" || state == "08")) ++held;
    }
  }
  return held;
}

TEST(ProgramFaults, TcpClientsThatCloseWhileQueuedNeverStallTheLink) {
  ProgramProcess p({"--link", "tcp:0"});
  const std::string address = p.LinkAddress();
  ASSERT_FALSE(address.empty()) << p.Err();
  const int port = std::stoi(address.substr(address.rfind(':') + 1));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    {
      TcpPeer first(address);
      ASSERT_EQ(first.Ask("\r\n"), Standing(0x80));
      // The reader sees a connection it holds, so that none held below means something.
      EXPECT_GE(HeldConnections(port), 1);
    }
    // Four connections within a few milliseconds, each gone before the program looks at it.
    Touch(address, "\r\n");
    Touch(address, "");
    Touch(address, "\r\n");
    Touch(address, "");
    // The program has looked at each of them and let it go.
    ASSERT_TRUE(WaitUntil([&] { return HeldConnections(port) == 0; }, kReplyWaitMs))
        << HeldConnections(port) << " still held";
    TcpPeer next(address);
    ASSERT_TRUE(next.Connected());
    next.Write("\r\n");
    EXPECT_EQ(next.Read(kReply, kReplyWaitMs), Standing(0x80)) << "the link stalled";
  }
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
}

TEST(ProgramFaults, TcpLinesSentBeforeTheWriteSideIsShutAreAnswered) {
  ProgramProcess p({"--link", "tcp:0", "--log", "run.log"});
  const std::string address = p.LinkAddress();
  ASSERT_FALSE(address.empty()) << p.Err();
  // One line, and two lines in one piece; each sent with the write side shut right after.
  for (const char* lines : {"\n", "\r\n\n"}) {
    SCOPED_TRACE(lines);
    TcpPeer peer(address);
    ASSERT_TRUE(peer.Connected());
    peer.Write(lines);
    ASSERT_TRUE(ShutDownWriting(peer.Socket()));
    const std::string want =
        std::string(lines) == "\n" ? Standing(0x80) : Standing(0x80) + Standing(0x80);
    EXPECT_EQ(peer.Read(want.size(), kReplyWaitMs), want);
    EXPECT_TRUE(peer.ClosedByProgram()) << "the connection is dropped once answered";
  }
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
}

TEST(ProgramFaults, TerminalPeerStartsCleanAfterAnotherLeftUnreadReplies) {
  ProgramProcess p({"--link", "pty", "--log", "run.log"});
  const std::string path = p.LinkAddress();
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path << p.Err();
  {
    TerminalPeer leaving(path);
    ASSERT_TRUE(leaving.Ok());
    ASSERT_TRUE(leaving.Write("@01\n"));
    // Gone once its reply has been written, without reading it.
    ASSERT_TRUE(WaitUntil(
        [&] { return p.folder.Read("run.log").find(" out ") != std::string::npos; }, kReplyWaitMs));
  }
  // The program learns that the peer has gone from its own watch on the terminal's path, and
  // only then throws away what the peer left unread; nothing it does shows from outside without
  // opening the terminal, which would be the next peer's arrival. So the next one comes a while
  // later, as a user's next program would.
  Pause(300);
  TerminalPeer next(path);
  ASSERT_TRUE(next.Ok());
  EXPECT_EQ(next.Drain(300), "") << "replies meant for the one that left";
  EXPECT_EQ(Ask(next, "\n"), Standing(0x80));
  EXPECT_EQ(next.Drain(300), "");
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
}

TEST(ProgramFaults, SecondSignalDoesNotCutTheOrderlyEndShort) {
  for (int gapMs : {0, 1, 2, 3, 5}) {
    SCOPED_TRACE(gapMs);
    ProgramProcess p({"--link", "pty", "--log", "run.log", "--record", "rec.txt"});
    const std::string path = p.LinkAddress();
    ASSERT_FALSE(path.empty()) << p.Err();
    TerminalPeer peer(path);
    ASSERT_EQ(Ask(peer, UniformPoseLine("02", 0x30, "\n")).substr(0, 3), "a80");
    ASSERT_EQ(WaitStanding(peer), Standing(0x30));
    p.Signal(SIGTERM);
    // The gap is the case itself: where in the orderly end the second signal lands.
    if (gapMs > 0) Pause(gapMs);
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Finish(), 0) << p.Err();
    EXPECT_EQ(p.folder.Read("rec.txt"), UniformPoseLine("02", 0x30, ",+00!00\r\n"));
    EXPECT_TRUE(p.folder.Read("run.log").ends_with(" close\n")) << p.folder.Read("run.log");
  }
}

TEST(ProgramFaults, RecordingTargetThatCannotBeAFileEndsAtOnce) {
  ProgramFolder place;
  fs::create_directory(place.File("folder"));
  for (const std::string& target :
       {place.File("folder"), std::string("/proc/rec.txt"), std::string("/sys/rec.txt")}) {
    SCOPED_TRACE(target);
    ProgramProcess p({"--link", "pty", "--record", QString::fromStdString(target)});
    EXPECT_EQ(p.Finish(), 1);
    EXPECT_EQ(p.Out(), "") << "ended before the link opened";
    EXPECT_NE(p.Err().find("cannot record into " + target), std::string::npos) << p.Err();
  }
  EXPECT_TRUE(fs::is_directory(place.File("folder")));
}

TEST(ProgramFaults, RunThatRecordedNothingLeavesAnEarlierRecordingAlone) {
  const std::string earlier = UniformPoseLine("10", 0x44, ",+00!00\r\n");
  ProgramProcess p({"--link", "pty", "--record", "rec.txt"}, true, {{"rec.txt", earlier}});
  ASSERT_FALSE(p.LinkAddress().empty()) << p.Err();
  ASSERT_TRUE(p.WaitSignalsWatched());
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
  EXPECT_EQ(p.folder.Read("rec.txt"), earlier);
  EXPECT_NE(p.Err().find("nothing was recorded"), std::string::npos) << p.Err();
}

// Rows that neither the recording target nor the per-user data folder takes: the only way to
// unsaved rows from outside the window is a --record target that fails at the end, which the
// program then keeps as it keeps a menu recording that was never saved.
struct UnkeptCase {
  const char* name;
  bool dataFolderBlocked;
  const char* said;
};

class RecoveryAtTheEnd : public ::testing::TestWithParam<UnkeptCase> {};

TEST_P(RecoveryAtTheEnd, RowsNotKeptEndTheRunWithStatusOne) {
  // Blocked: a regular file where the data folder's parent ($XDG_DATA_HOME) must be, which stops
  // root as well as anyone.
  const ProgramProcess::Files files = GetParam().dataFolderBlocked
                                          ? ProgramProcess::Files{{"data", "not a folder"}}
                                          : ProgramProcess::Files{};
  ProgramProcess p({"--link", "pty", "--record", "rec.txt"}, true, files);
  const std::string path = p.LinkAddress();
  ASSERT_FALSE(path.empty()) << p.Err();
  TerminalPeer peer(path);
  ASSERT_EQ(Ask(peer, UniformPoseLine("02", 0x30, "\n")).size(), kReply);
  // The recording's own target turns into a folder while the program runs.
  ASSERT_TRUE(fs::create_directory(p.folder.File("rec.txt")));
  ASSERT_TRUE(p.WaitSignalsWatched());
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 1) << p.Err();
  EXPECT_NE(p.Err().find("sim-marlu: could not write the recording to"), std::string::npos)
      << p.Err();
  const std::string dataFolder = p.folder.File("data/sim-marlu");
  EXPECT_NE(p.Err().find(std::string("sim-marlu: ") + GetParam().said + dataFolder),
            std::string::npos)
      << p.Err();
  if (GetParam().dataFolderBlocked) {
    EXPECT_EQ(p.folder.Read("data"), "not a folder");
  } else {
    EXPECT_TRUE(fs::is_directory(dataFolder));
  }
}

INSTANTIATE_TEST_SUITE_P(
    ProgramFaults, RecoveryAtTheEnd,
    ::testing::Values(UnkeptCase{"Kept", false, "the recording that was not saved is kept in "},
                      UnkeptCase{"DataFolderBlocked", true,
                                 "could not keep the unsaved recording in "}),
    CaseName{});

TEST(ProgramFaults, TranscriptOnAFullDiskIsReportedAndTheLinkGoesOn) {
  ProgramFolder place;
  fs::create_directory(place.File("small"));
  SmallFileSystem small(QString::fromStdString(place.File("small")));
  // Without a file system of our own, a device that is always full.
  const std::string log = small.Ok() ? place.File("small/run.log") : std::string("/dev/full");
  ProgramProcess p({"--link", "pty", "--log", QString::fromStdString(log)});
  const std::string path = p.LinkAddress();
  ASSERT_FALSE(path.empty()) << p.Err();
  TerminalPeer peer(path);
  // Some 17 KB of records: twice what the small file system holds.
  for (int i = 0; i < 150; ++i) {
    ASSERT_EQ(Ask(peer, "\n"), Standing(0x80)) << "query " << i;
  }
  EXPECT_TRUE(p.WaitForError("sim-marlu: the transcript stops here"))
      << "said at once: " << p.Err();
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 1) << p.Err();
  if (small.Ok()) {
    const std::string kept = place.Read("small/run.log");
    EXPECT_NE(kept.find(" open " + path + "\n"), std::string::npos) << "what fitted is there";
  }
}

TEST(ProgramFaults, BurstThrownAwayIsARecordOfItsOwn) {
  ProgramProcess p({"--link", "tcp:0", "--log", "run.log"});
  const std::string address = p.LinkAddress();
  ASSERT_FALSE(address.empty()) << p.Err();
  TcpPeer peer(address);
  ASSERT_EQ(peer.Ask("\n"), Standing(0x80));
  // Right after a reply the program does not read for a while: the burst piles up whole.
  peer.Write(std::string(300, 'x') + "\n");
  // Thrown away before the next line comes, which would otherwise join the pile.
  ASSERT_TRUE(
      WaitUntil([&] { return p.folder.Read("run.log").find(" overflow ") != std::string::npos; },
                kReplyWaitMs));
  EXPECT_EQ(peer.Ask("\n"), Standing(0x80));
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
  const std::string transcript = p.folder.Read("run.log");
  EXPECT_NE(transcript.find(" overflow 301\n"), std::string::npos) << transcript;
}

TEST(ProgramFaults, HugeChannelTableIsRefusedWithoutReadingItAndNamed) {
  ProgramFolder place;
  const std::string table = place.File("huge.ini");
  {
    QFile f(QString::fromStdString(table));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Sparse: costs no disk, but reads as 64 MB.
    ASSERT_TRUE(f.resize(64LL << 20));
  }
  ProgramProcess p({"--def-ini", QString::fromStdString(table)});
  EXPECT_EQ(p.Finish(), 1);
  const std::string err = p.Err();
  // The path read, once and in English: the Japanese box is for a window.
  EXPECT_NE(err.find("sim-marlu: cannot use the channel table " + table), std::string::npos) << err;
  EXPECT_EQ(err.find("初期設定ファイル"), std::string::npos) << err;
}

}  // namespace
}  // namespace marlu
