// SPDX-License-Identifier: GPL-3.0-or-later
// The program started as a process with its link on a pseudo-terminal and on TCP: poses and
// status queries, bad input and misbehaving peers, the transcript, and the end on a signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/link_peers.h"
#include "support/transcript.h"

namespace marlu {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// The program binds port 0 and reports the address it really got, so peers connect to what
// LinkAddress returns. While the first client holds the link, a second one is closed by the
// program.
TEST(Program, TcpPosesAndASecondClientThatIsRefused) {
  ProgramProcess p({"--link", "tcp:0"});
  const std::string address = p.LinkAddress();
  ASSERT_EQ(address.rfind("tcp:127.0.0.1:", 0), 0u) << address << p.Err();
  EXPECT_NE(address, "tcp:127.0.0.1:0") << "the real port";
  TcpPeer first(address);
  ASSERT_TRUE(first.Connected());
  EXPECT_EQ(first.Ask("\n"), Standing(0x80));

  // The first client is still connected here, which is what makes the program close this one.
  TcpPeer second(address);
  EXPECT_TRUE(second.ClosedByProgram()) << "one peer at a time";

  const std::string accepted = first.Ask(UniformPoseLine("08", 0x30, "\r\n"));
  // The reply comes before any motion, so the first two channels still read 80, where the robot
  // stood, and not the target 30.
  EXPECT_EQ(accepted.substr(0, 6), "a80b80") << "busy, from where it stood";
  EXPECT_EQ(WaitStanding(first), Standing(0x30));
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
  // Once the program has ended with status 0, its side of the held connection is seen as closed.
  EXPECT_TRUE(first.ClosedByProgram());
}

// A peer that leaves in the middle of a line must not pass that half line on to whoever connects
// next.
TEST(Program, TcpPeerThatLeavesInTheMiddleOfALineAndComesBack) {
  ProgramProcess p({"--link", "tcp:0"});
  const std::string address = p.LinkAddress();
  ASSERT_FALSE(address.empty()) << p.Err();
  {
    TcpPeer peer(address);
    ASSERT_TRUE(peer.Connected());
    EXPECT_EQ(peer.Ask("\n"), Standing(0x80));
    // Half a pose line, then gone.
    peer.Write("@10A40B4");
    peer.Close();
  }
  // Coming back at once: the newcomer may have to wait until the program has seen the first one
  // go, but it is not refused and its first line is its own.
  std::string reply;
  // Up to fifty fresh connections, because one may fail to connect or get no reply while the
  // program has not yet seen the earlier peer go. The loop stops at the first non-empty reply, and
  // the check after it fails if no try got one.
  for (int attempt = 0; attempt < 50 && reply.empty(); ++attempt) {
    TcpPeer again(address);
    if (!again.Connected()) continue;
    reply = again.Ask("\n");
    if (!reply.empty()) {
      // A plain status reply shows that "@10A40B4" was dropped: joined to this "\n", it would have
      // been read as a pose.
      EXPECT_EQ(reply, Standing(0x80)) << "answered as a status query: nothing moved";
      EXPECT_EQ(again.Ask(UniformPoseLine("04", 0x50, "\n")).substr(0, 3), "a80");
      EXPECT_EQ(WaitStanding(again), Standing(0x50));
    }
  }
  EXPECT_EQ(reply, Standing(0x80));
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
}

TEST(Program, FloodOfRandomBytesOverTcp) {
  ProgramProcess p({"--link", "tcp:0", "--log", "run.log"});
  const std::string address = p.LinkAddress();
  ASSERT_FALSE(address.empty()) << p.Err();
  TcpPeer peer(address);
  ASSERT_TRUE(peer.Connected());
  // A fixed seed gives the same junk on every run, so a failure can be repeated.
  std::mt19937 rng(12);
  std::size_t lineFeeds = 0;
  // The check below expects exactly one reply of kReply bytes for each line feed that went out
  // amid the junk.
  const std::string paced = PacedJunk(peer, rng, 40, lineFeeds);
  EXPECT_EQ(paced.size(), lineFeeds * kReply) << "one reply per line feed";
  ExpectWellFormedReplies(paced);
  std::string replies;
  // Each flood starts with a query so that the writes land in the pause after an answer. They go
  // in 64 KiB pieces, 16 for 1 MB and 128 for 8 MB, taking whatever replies are ready without
  // waiting.
  auto flood = [&](std::size_t total) {
    // Right after an answer, while the program does not read for 80 ms.
    replies += peer.Ask("\n");
    for (std::size_t sent = 0; sent < total; sent += 64 * 1024) {
      peer.Write(Junk(64 * 1024, rng));
      replies += peer.Socket().readAll().toStdString();
    }
  };
  // A first megabyte lets early allocations happen, so the growth measured across the next 8 MB
  // reflects only the steady state.
  flood(1 << 20);  // the program's allocations settle
  const long long before = p.ResidentKb();
  flood(8 << 20);
  replies += peer.Drain(1000);
  const long long after = p.ResidentKb();
  ExpectWellFormedReplies(replies);
  // Less than 4096 kB of growth while 8 MB went by shows that the program's memory does not grow
  // with its input.
  EXPECT_LT(after - before, 4 * 1024) << "kB grown while 8 MB went by";
  std::printf(
      "[ flood    ] TCP: %zu lines amid junk answered; 8 MB at full speed: %zu replies, "
      "resident %lld -> %lld kB\n",
      lineFeeds, replies.size() / kReply, before, after);

  // Junk may have moved the robot anywhere, so only the form of its standing reply is checked. A
  // known pose then brings it to 9a.
  const std::string standing = WaitStanding(peer);
  ASSERT_TRUE(WellFormed(standing));
  // Only the leading 'a' is checked, since the position the reply starts from is not known.
  EXPECT_EQ(peer.Ask(UniformPoseLine("04", 0x9a, "\r\n"))[0], 'a');
  EXPECT_EQ(WaitStanding(peer), Standing(0x9a));
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
  // No received line in the transcript is longer than the program keeps.
  std::size_t longest = 0;
  for (const std::string& record : Records(p.folder.Read("run.log"))) {
    if (record.find(" in ") != std::string::npos) longest = std::max(longest, record.size());
  }
  EXPECT_GT(longest, 0u);
  // The bound allows 20 characters for the rest of the record plus 4097 bytes at four characters
  // each, 20 + 16388 = 16408.
  EXPECT_LE(longest, 20 + 4 * 4097u) << "escaped, at most four characters a byte";
}

// Three rounds, each with a new terminal peer. In each, 64 writes of 16 KiB make up the megabyte,
// and Drain(0) gathers replies without waiting.
TEST(Program, PtyFloodOfRandomBytesAndPeersThatComeAndGo) {
  ProgramProcess p({"--link", "pty"});
  const std::string path = p.LinkAddress();
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path << p.Err();
  std::mt19937 rng(13);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TerminalPeer peer(path);
    ASSERT_TRUE(peer.Ok());
    std::size_t lineFeeds = 0;
    const std::string paced = PacedJunk(peer, rng, 20, lineFeeds);
    EXPECT_EQ(paced.size(), lineFeeds * kReply) << "one reply per line feed";
    ExpectWellFormedReplies(paced);
    const long long before = p.ResidentKb();
    std::string replies = Ask(peer, "\n");
    for (int chunk = 0; chunk < 64; ++chunk) {
      ASSERT_TRUE(peer.Write(Junk(16 * 1024, rng)));
      replies += peer.Drain(0);
    }
    replies += peer.Drain(300);
    ExpectWellFormedReplies(replies);
    const long long after = p.ResidentKb();
    EXPECT_LT(after - before, 4 * 1024) << "kB grown while 1 MB went by";
    std::printf(
        "[ flood    ] terminal: %zu lines amid junk answered; 1 MB at full speed: %zu "
        "replies, resident %lld -> %lld kB\n",
        lineFeeds, replies.size() / kReply, before, after);
    const std::string standing = WaitStanding(peer);
    EXPECT_TRUE(WellFormed(standing)) << standing;
    // The target changes with the round (20, 21, 22), so a standing reply left over from the
    // previous round cannot pass.
    EXPECT_EQ(Ask(peer, UniformPoseLine("04", 0x20 + round, "\n"))[0], 'a');
    EXPECT_EQ(WaitStanding(peer), Standing(0x20 + round));
  }
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
}

// Each signal ends the program with status 0 wherever it comes: inside a motion, with a peer
// connected, with the link idle; the port is released and the transcript has what was answered.
TEST(Program, SignalsEndTheProgramCleanly) {
  testing::ProgramFolder place;
  // The pty cases pass "pty:" with this path, and the program is expected to make it a symbolic
  // link to its terminal.
  const std::string link = place.File("robot");
  struct Case {
    int signal;
    const char* endpoint;
    bool moving;
  };
  // Each of the three signals is covered, both endpoints are used, and there are moving and idle
  // cases.
  const Case cases[] = {
      {SIGTERM, "pty", true},
      {SIGINT, "pty", false},
      {SIGHUP, "tcp", true},
      {SIGTERM, "tcp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.endpoint) + " signal " + std::to_string(c.signal));
    const bool pty = std::string(c.endpoint) == "pty";
    const QString endpoint = pty ? QString::fromStdString("pty:" + link) : "tcp:0";
    ProgramProcess p({"--link", endpoint, "--log", "run.log"});
    const std::string address = p.LinkAddress();
    ASSERT_FALSE(address.empty()) << p.Err();
    const std::string line = UniformPoseLine(c.moving ? "FF" : "01", 0x11, "\r\n");
    std::string reply;
    std::unique_ptr<TerminalPeer> terminal;
    std::unique_ptr<TcpPeer> socket;
    if (pty) {
      ASSERT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(fs::read_symlink(link).string(), address);
      terminal = std::make_unique<TerminalPeer>(link);
      reply = Ask(*terminal, line);
    } else {
      socket = std::make_unique<TcpPeer>(address);
      reply = socket->Ask(line);
    }
    ASSERT_EQ(reply.substr(0, 3), "a80");
    // The moving cases are signalled right after the accept reply; only the idle ones wait for the
    // robot to stand.
    if (!c.moving) {
      reply = pty ? WaitStanding(*terminal) : WaitStanding(*socket);
      ASSERT_EQ(reply, Standing(0x11));
    }
    p.Signal(c.signal);
    EXPECT_EQ(p.Finish(), 0) << p.Err();
    if (pty) {
      // symlink_status sees the link itself, so a link left pointing at a closed terminal would
      // still count as existing.
      EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "the link is removed";
    } else {
      EXPECT_TRUE(socket->ClosedByProgram());
    }
    const std::string log = p.folder.Read("run.log");
    // The line loses its two bytes of "\r\n", and the transcript shows them escaped as "\\r\\n"
    // before the record's own newline.
    EXPECT_NE(log.find(" in " + line.substr(0, line.size() - 2) + "\\r\\n\n"), std::string::npos)
        << log;
    // The last reply written must appear as its first 72 characters followed by "#808080" and the
    // escaped line ending.
    EXPECT_NE(log.find(" out " + reply.substr(0, 72) + "#808080\\r\\n\n"), std::string::npos)
        << log;
    EXPECT_TRUE(log.ends_with(" close\n")) << log;
  }
}

TEST(Program, RecordingNamedOnTheCommandLineIsWrittenOnASignal) {
  ProgramProcess p({"--link", "pty", "--record", "rec.txt"});
  const std::string path = p.LinkAddress();
  ASSERT_FALSE(path.empty()) << p.Err();
  TerminalPeer peer(path);
  ASSERT_EQ(Ask(peer, UniformPoseLine("02", 0x30, "\r\n")).substr(0, 3), "a80");
  ASSERT_EQ(WaitStanding(peer), Standing(0x30));
  // Refused while the robot moves: not recorded.
  ASSERT_EQ(Ask(peer, UniformPoseLine("10", 0x50, "\n")).substr(0, 3), "a30");
  // This pose is sent while the move to 50 is under way. The recording checked below has only the
  // 30 and 50 poses, so this one was not kept.
  ASSERT_EQ(Ask(peer, UniformPoseLine("10", 0x70, "\n"))[0], 'a');
  ASSERT_EQ(WaitStanding(peer), Standing(0x50));
  p.Signal(SIGTERM);
  ASSERT_EQ(p.Finish(), 0) << p.Err();
  // The sample DEF.INI: every channel normal, trim 0, so logical equals servo.
  EXPECT_EQ(p.folder.Read("rec.txt"), UniformPoseLine("02", 0x30, ",+01!00\r\n") +
                                          UniformPoseLine("10", 0x50, ",+00!00\r\n"));
}

// With the record target's folder missing, the program ends with status 1 before it opens any
// link.
TEST(Program, RecordingIntoAFolderThatCannotTakeItEndsAtOnce) {
  ProgramProcess p({"--record", "/nonexistent/rec.txt"});
  EXPECT_EQ(p.Finish(), 1);
  EXPECT_NE(p.Err().find("cannot record into /nonexistent/rec.txt"), std::string::npos) << p.Err();
}

TEST(Program, TranscriptOnStandardOutputFollowsTheLinkLine) {
  ProgramProcess p({"--link", "pty", "--log", "-"});
  const std::string path = p.LinkAddress();
  ASSERT_FALSE(path.empty()) << p.Out() << p.Err();
  TerminalPeer peer(path);
  ASSERT_EQ(Ask(peer, "@01\n"), Standing(0x80));
  p.Signal(SIGTERM);
  ASSERT_EQ(p.Finish(), 0) << p.Err();
  const std::vector<std::string> lines = Records(p.Out());
  // Standard output must hold the "link:" line and then exactly four transcript records: open, in,
  // out and close.
  ASSERT_EQ(lines.size(), 5u) << p.Out();
  EXPECT_EQ(lines[0], "link: " + path);
  const std::vector<std::string> kinds = {
      " open " + path, " in @01\\n", " out " + Standing(0x80).substr(0, 79) + "\\r\\n", " close"};
  std::uint64_t last = 0;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const std::string& record = lines[i + 1];
    const std::size_t space = record.find(' ');
    EXPECT_EQ(record.substr(space), kinds[i]);
    // Each record begins with a count of milliseconds before its first space, and the counts must
    // never go down.
    const std::uint64_t ms = std::stoull(record.substr(0, space));
    EXPECT_GE(ms, last) << "in order of time";
    last = ms;
  }
}

// A pose whose arm goes deep into the waist: the transcript has what the checks found as a record
// of its own after the line's reply, and the reply itself is the plain status reply.
TEST(Program, TranscriptHasTheFindingsOfAnAcceptedPose) {
  ProgramProcess p({"--link", "pty", "--log", "run.log"});
  const std::string path = p.LinkAddress();
  ASSERT_FALSE(path.empty()) << p.Out() << p.Err();
  TerminalPeer peer(path);
  const std::string pose = ArmIntoWaist("08");
  // A pose with the arm deep in the waist is still accepted, and the robot moves.
  ASSERT_TRUE(IsMoving(Ask(peer, pose + "\r\n")));
  ASSERT_TRUE(IsStanding(WaitStanding(peer)));
  p.Signal(SIGTERM);
  ASSERT_EQ(p.Finish(), 0) << p.Err();
  std::vector<std::string> records;
  for (const std::string& r : Records(p.folder.Read("run.log"))) records.push_back(WhatOf(r));
  const auto in = std::find(records.begin(), records.end(), "in " + pose + "\\r\\n");
  ASSERT_NE(in, records.end()) << p.folder.Read("run.log");
  // The record right after the received line is the reply, and it is the plain reply, with every
  // channel at 80.
  ASSERT_TRUE(in + 1 < records.end() && (in + 1)->starts_with("out a80b80c80d80e80f80g80"));
  std::vector<std::string> findings;
  // Findings are looked for anywhere after the reply, not only in the record right after it.
  for (auto r = in + 2; r < records.end(); ++r) {
    if (r->starts_with("finding ")) findings.push_back(*r);
  }
  ASSERT_FALSE(findings.empty()) << p.folder.Read("run.log");
  EXPECT_TRUE(std::any_of(findings.begin(), findings.end(), [](const std::string& f) {
    // The collision finding must carry this Japanese word in its text.
    return f.starts_with("finding collision ") && f.find("干渉") != std::string::npos;
  })) << p.folder.Read("run.log");
}

// --robot names the description the window's checks read: servos this slow make a small turn of
// one channel, which the standard ones take in their stride, a speed finding.
TEST(Program, TheRobotDescriptionNamedOnTheCommandLineIsTheOneChecked) {
  // The robot description is written into the program's folder as slow.toml and then named with
  // --robot.
  ProgramProcess p({"--link", "pty", "--log", "run.log", "--robot", "slow.toml"}, true,
                   {{"slow.toml", "[servo]\nseconds_per_60deg = 1000.0\n"}});
  const std::string path = p.LinkAddress();
  ASSERT_FALSE(path.empty()) << p.Out() << p.Err();
  TerminalPeer peer(path);
  std::string pose = UniformPoseLine("40", 0x80);
  // Each channel takes three characters after "@" and the two-character field, so channel 7's
  // letter is at index 21 and its value at 22. Changing 80 to 84 makes a small turn.
  pose.replace(3 * 7 + 1, 2, "84");  // channel 7 (G), a few degrees
  ASSERT_TRUE(IsMoving(Ask(peer, pose + "\r\n")));
  ASSERT_TRUE(IsStanding(WaitStanding(peer)));
  p.Signal(SIGTERM);
  ASSERT_EQ(p.Finish(), 0) << p.Err();
  const std::string log = p.folder.Read("run.log");
  EXPECT_NE(log.find(" finding speed "), std::string::npos) << log;
}

}  // namespace
}  // namespace marlu
