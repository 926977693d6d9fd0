// The program itself, started as a process the way a controlling program's test starts it: the
// command line, the link on a pseudo-terminal and on TCP, bad input and misbehaving peers, the
// transcript, and the end on a signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/pose_lines.h"
#include "support/program_process.h"
#include "support/pty_pair.h"

namespace marlu {
namespace {

namespace fs = std::filesystem;
using testing::ProgramProcess;
using testing::TerminalPeer;
using testing::UniformPoseLine;

constexpr std::size_t kReply = 81;
constexpr int kWaitMs = ProgramProcess::kWaitMs;

// 24 channels in order, all letters upper case (standing) or all lower case (moving), two
// lower-case hexadecimal digits each, then "#808080" CR LF.
bool WellFormed(const std::string& reply) {
  if (reply.size() != kReply || reply.substr(72) != "#808080\r\n") return false;
  const bool moving = reply[0] >= 'a';
  for (int n = 0; n < 24; ++n) {
    if (reply[3 * n] != (moving ? 'a' : 'A') + n) return false;
    for (int k = 1; k <= 2; ++k) {
      const char c = reply[3 * n + k];
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
  }
  return true;
}

// The standing robot's reply with every channel at `value`.
std::string Standing(int value) {
  std::string reply;
  for (int n = 1; n <= kChannels; ++n) {
    reply.push_back(ChannelLetter(n));
    AppendHex2(reply, value, false);
  }
  return reply + "#808080\r\n";
}

// The controlling program on TCP, with blocking calls (the program runs in its own process).
class TcpPeer {
 public:
  explicit TcpPeer(const std::string& linkAddress) {
    const std::size_t colon = linkAddress.rfind(':');
    const std::string host = linkAddress.substr(4, colon - 4);
    socket_.connectToHost(QString::fromStdString(host),
                          static_cast<quint16>(std::stoi(linkAddress.substr(colon + 1))));
    socket_.waitForConnected(kWaitMs);
  }
  bool Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  void Write(const std::string& bytes) {
    socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    while (socket_.bytesToWrite() > 0 && socket_.waitForBytesWritten(kWaitMs)) {
    }
  }
  std::string Read(std::size_t count, int waitMs = kWaitMs) {
    std::string got;
    while (got.size() < count &&
           (socket_.bytesAvailable() > 0 || socket_.waitForReadyRead(waitMs))) {
      got += socket_.read(static_cast<qint64>(count - got.size())).toStdString();
    }
    return got;
  }
  std::string Ask(const std::string& bytes) {
    Write(bytes);
    return Read(kReply);
  }
  // Reads until nothing more comes for `quietMs`.
  std::string Drain(int quietMs) {
    std::string got;
    while (socket_.bytesAvailable() > 0 || socket_.waitForReadyRead(quietMs)) {
      got += socket_.readAll().toStdString();
    }
    return got;
  }
  // True when the program closes the connection (within the wait).
  bool ClosedByProgram() {
    if (socket_.state() == QAbstractSocket::UnconnectedState) return true;
    socket_.readAll();
    return socket_.waitForDisconnected(kWaitMs) ||
           socket_.state() == QAbstractSocket::UnconnectedState;
  }
  void Close() {
    socket_.disconnectFromHost();
    if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.waitForDisconnected(kWaitMs);
  }
  QTcpSocket& Socket() { return socket_; }

 private:
  QTcpSocket socket_;
};

std::string Ask(TerminalPeer& peer, const std::string& bytes) {
  if (!peer.Write(bytes)) return "write failed";
  return peer.Read(kReply, kWaitMs);
}

// Status queries until the robot stands; its reply then.
template <class Peer>
std::string WaitStanding(Peer& peer) {
  std::string reply;
  for (int i = 0; i < 600; ++i) {
    reply = Ask(peer, "\n");
    if (reply.size() == kReply && reply[0] == 'A') break;
  }
  return reply;
}

std::string Ask(TcpPeer& peer, const std::string& bytes) { return peer.Ask(bytes); }

// `size` random bytes; line feeds strewn into the first half only.
std::string Junk(std::size_t size, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string junk(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    int b = byte(rng);
    if (i < size / 2 && b % 64 == 0) b = '\n';
    if (i >= size / 2 && b == '\n') b = 'n';
    junk[i] = static_cast<char>(b);
  }
  return junk;
}

// Random chunks of fewer than 256 bytes with line feeds strewn in, each sent once the replies to
// the one before have come: the program never overflows, so every line feed earns exactly one
// reply, whatever the junk around it. Returns the replies.
template <class Peer>
std::string PacedJunk(Peer& peer, std::mt19937& rng, int chunks, std::size_t& lineFeeds) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> size(1, 200);
  std::string replies;
  lineFeeds = 0;
  for (int c = 0; c < chunks; ++c) {
    std::string chunk(static_cast<std::size_t>(size(rng)), '\0');
    for (char& ch : chunk) {
      int b = byte(rng);
      if (b % 16 == 0) b = '\n';
      ch = static_cast<char>(b);
      if (b == '\n') ++lineFeeds;
    }
    peer.Write(chunk);
    replies += peer.Read(lineFeeds * kReply - replies.size(), kWaitMs);
    if (replies.size() != lineFeeds * kReply) break;
  }
  return replies;
}

// Cuts the replies that came back during a flood; every one must be whole and well-formed.
void ExpectWellFormedReplies(const std::string& replies) {
  EXPECT_EQ(replies.size() % kReply, 0u) << "a torn reply";
  for (std::size_t i = 0; i + kReply <= replies.size(); i += kReply) {
    EXPECT_TRUE(WellFormed(replies.substr(i, kReply))) << replies.substr(i, kReply);
  }
}

TEST(Program, UsageErrorsEndWithStatus2BeforeStartUp) {
  const std::vector<QStringList> cases = {
      {"--bogus"},       {"--link"},         {"--link", "COM12"}, {"--link", "tcp:x"},
      {"--link", "tty"}, {"stray-argument"}, {"--log"},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(' ').toStdString());
    // The channel table named here does not exist: start-up would end with status 1 on it.
    ProgramProcess p(QStringList{"--def-ini", "/nonexistent/DEF.INI"} + args, false);
    ASSERT_TRUE(p.Started());
    EXPECT_EQ(p.Finish(), 2);
    EXPECT_EQ(p.Out(), "");
    EXPECT_NE(p.Err().find("sim-marlu: "), std::string::npos) << p.Err();
    EXPECT_NE(p.Err().find("Usage: "), std::string::npos) << p.Err();
    EXPECT_EQ(p.Err().find("DEF.INI）"), std::string::npos) << "start-up never ran";
  }
}

TEST(Program, HelpAndVersion) {
  ProgramProcess help({"--help"});
  EXPECT_EQ(help.Finish(), 0);
  EXPECT_NE(help.Out().find("--link <ENDPOINT>"), std::string::npos) << help.Out();
  ProgramProcess version({"--version"});
  EXPECT_EQ(version.Finish(), 0);
  EXPECT_EQ(version.Out(), std::string("Sim-Marlu ") + MARLU_VERSION + "\n");
}

TEST(Program, StartFailuresEndWithStatus1AndSayWhy) {
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  const QString busy = QStringLiteral("tcp:127.0.0.1:%1").arg(holder.serverPort());
  testing::ProgramFolder elsewhere;
  elsewhere.Write("not-a-link", "keep me");
  const QString file = QString::fromStdString(elsewhere.File("not-a-link"));
  struct Case {
    QStringList args;
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {{"--link", busy}, {"cannot open the link on " + busy.toStdString(), "in use"}},
      {{"--link", "/nonexistent/ttyUSB9"}, {"cannot open the link on /nonexistent/ttyUSB9"}},
      {{"--link", "pty:" + file}, {"not a symbolic link"}},
      {{"--link", "pty:/nonexistent/robot"}, {"/nonexistent/robot"}},
      {{"--log", "/nonexistent/run.log"}, {"cannot write the transcript", "/nonexistent/run.log"}},
      {{"--def-ini", "/nonexistent/DEF.INI"},
       {"初期設定ファイル（DEF."
        "INI）を用意してください。\nエラーのためアプリケーションを終了します。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    ProgramProcess p(c.args);
    ASSERT_TRUE(p.Started());
    EXPECT_EQ(p.Finish(), 1);
    EXPECT_EQ(p.Out(), "") << "no link line";
    for (const std::string& says : c.says) {
      EXPECT_NE(p.Err().find(says), std::string::npos) << says << " in\n" << p.Err();
    }
  }
  EXPECT_EQ(elsewhere.Read("not-a-link"), "keep me");
}

TEST(Program, WithoutArgumentsItRunsSilentlyUntilASignal) {
  ProgramProcess p({}, false);
  ASSERT_TRUE(p.WaitSignalsWatched());
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
  EXPECT_EQ(p.Out(), "");
}

TEST(Program, TheChannelTableNamedOnTheCommandLineIsTheOneRead) {
  // Every channel at home 0x40; the program's own folder has the sample (0x80).
  std::string ini = "header 1\r\nheader 2\r\nheader 3\r\n";
  for (int n = 1; n <= kChannels; ++n) ini += "0,-,40,0,,,,axis " + std::to_string(n) + "\r\n";
  // A relative path is taken from where the program was started (the test's folder).
  ProgramProcess p({"--def-ini", "robot.ini", "--link", "tcp:0"}, false, {{"robot.ini", ini}});
  const std::string address = p.LinkAddress();
  ASSERT_FALSE(address.empty()) << p.Err();
  TcpPeer peer(address);
  EXPECT_EQ(peer.Ask("\n"), Standing(0x40));
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
}

TEST(Program, TcpPosesAndASecondClientThatIsRefused) {
  ProgramProcess p({"--link", "tcp:0"});
  const std::string address = p.LinkAddress();
  ASSERT_EQ(address.rfind("tcp:127.0.0.1:", 0), 0u) << address << p.Err();
  EXPECT_NE(address, "tcp:127.0.0.1:0") << "the real port";
  TcpPeer first(address);
  ASSERT_TRUE(first.Connected());
  EXPECT_EQ(first.Ask("\n"), Standing(0x80));

  TcpPeer second(address);
  EXPECT_TRUE(second.ClosedByProgram()) << "one peer at a time";

  const std::string accepted = first.Ask(UniformPoseLine("08", 0x30, "\r\n"));
  EXPECT_EQ(accepted.substr(0, 6), "a80b80") << "busy, from where it stood";
  EXPECT_EQ(WaitStanding(first), Standing(0x30));
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
  EXPECT_TRUE(first.ClosedByProgram());
}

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
  for (int attempt = 0; attempt < 50 && reply.empty(); ++attempt) {
    TcpPeer again(address);
    if (!again.Connected()) continue;
    reply = again.Ask("\n");
    if (!reply.empty()) {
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
  std::mt19937 rng(12);
  std::size_t lineFeeds = 0;
  const std::string paced = PacedJunk(peer, rng, 40, lineFeeds);
  EXPECT_EQ(paced.size(), lineFeeds * kReply) << "one reply per line feed";
  ExpectWellFormedReplies(paced);
  std::string replies;
  auto flood = [&](std::size_t total) {
    // Right after an answer, while the program does not read for 80 ms.
    replies += peer.Ask("\n");
    for (std::size_t sent = 0; sent < total; sent += 64 * 1024) {
      peer.Write(Junk(64 * 1024, rng));
      replies += peer.Socket().readAll().toStdString();
    }
  };
  flood(1 << 20);  // the program's allocations settle
  const long long before = p.ResidentKb();
  flood(8 << 20);
  replies += peer.Drain(1000);
  const long long after = p.ResidentKb();
  ExpectWellFormedReplies(replies);
  EXPECT_LT(after - before, 4 * 1024) << "kB grown while 8 MB went by";
  std::printf(
      "[ flood    ] TCP: %zu lines amid junk answered; 8 MB at full speed: %zu replies, "
      "resident %lld -> %lld kB\n",
      lineFeeds, replies.size() / kReply, before, after);

  const std::string standing = WaitStanding(peer);
  ASSERT_TRUE(WellFormed(standing));
  EXPECT_EQ(peer.Ask(UniformPoseLine("04", 0x9a, "\r\n"))[0], 'a');
  EXPECT_EQ(WaitStanding(peer), Standing(0x9a));
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
  // No received line in the transcript is longer than the program keeps.
  std::istringstream log(p.folder.Read("run.log"));
  std::string record;
  std::size_t longest = 0;
  while (std::getline(log, record)) {
    if (record.find(" in ") != std::string::npos) longest = std::max(longest, record.size());
  }
  EXPECT_GT(longest, 0u);
  EXPECT_LE(longest, 20 + 4 * 4097u) << "escaped, at most four characters a byte";
}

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
  const std::string link = place.File("robot");
  struct Case {
    int signal;
    const char* endpoint;
    bool moving;
  };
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
    if (!c.moving) {
      reply = pty ? WaitStanding(*terminal) : WaitStanding(*socket);
      ASSERT_EQ(reply, Standing(0x11));
    }
    p.Signal(c.signal);
    EXPECT_EQ(p.Finish(), 0) << p.Err();
    if (pty) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "the link is removed";
    } else {
      EXPECT_TRUE(socket->ClosedByProgram());
    }
    const std::string log = p.folder.Read("run.log");
    EXPECT_NE(log.find(" in " + line.substr(0, line.size() - 2) + "\\r\\n\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find(" out " + reply.substr(0, 72) + "#808080\\r\\n\n"), std::string::npos)
        << log;
    EXPECT_TRUE(log.ends_with(" close\n")) << log;
  }
}

TEST(Program, TranscriptOnStandardOutputFollowsTheLinkLine) {
  ProgramProcess p({"--link", "pty", "--log", "-"});
  const std::string path = p.LinkAddress();
  ASSERT_FALSE(path.empty()) << p.Out() << p.Err();
  TerminalPeer peer(path);
  ASSERT_EQ(Ask(peer, "@01\n"), Standing(0x80));
  p.Signal(SIGTERM);
  ASSERT_EQ(p.Finish(), 0) << p.Err();
  std::istringstream out(p.Out());
  std::vector<std::string> lines;
  for (std::string l; std::getline(out, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 5u) << p.Out();
  EXPECT_EQ(lines[0], "link: " + path);
  const std::vector<std::string> kinds = {
      " open " + path, " in @01\\n", " out " + Standing(0x80).substr(0, 79) + "\\r\\n", " close"};
  std::uint64_t last = 0;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const std::string& record = lines[i + 1];
    const std::size_t space = record.find(' ');
    EXPECT_EQ(record.substr(space), kinds[i]);
    const std::uint64_t ms = std::stoull(record.substr(0, space));
    EXPECT_GE(ms, last) << "in order of time";
    last = ms;
  }
}

}  // namespace
}  // namespace marlu
