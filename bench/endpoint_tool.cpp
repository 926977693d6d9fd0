// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own endpoints as a controlling program's test meets them: the built sim-marlu is
// started headless with --link pty and with --link tcp:0, and a status query's round trip is timed
// while the robot stands and while it moves; then the program's CPU share while the link is open,
// first with the peer connected and silent, then after the peer has left.
//
//   ./endpoint_tool [--queries N] [--idle-seconds S] [path/to/sim-marlu]
//
// Without a path, the sim-marlu beside the tool is used.
#include <signal.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link_harness.h"
#include "support/tcp_peer.h"

namespace marlu::bench {
namespace {

struct Options {
  int queries = 100;
  double idleSeconds = 5;
  QString program;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--queries") == 0 && i + 1 < argc) {
      o.queries = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--idle-seconds") == 0 && i + 1 < argc) {
      o.idleSeconds = std::atof(argv[++i]);
    } else {
      o.program = QString::fromLocal8Bit(argv[i]);
    }
  }
  if (o.program.isEmpty()) o.program = QCoreApplication::applicationDirPath() + "/sim-marlu";
  return o;
}

double CpuShare(qint64 pid, double seconds) {
  const double c0 = ProcessCpuSeconds(static_cast<long>(pid));
  SleepMs(seconds * 1000);
  return (ProcessCpuSeconds(static_cast<long>(pid)) - c0) / seconds;
}

// How long the peer waits for the program's replies.
constexpr int kReplyWaitMs = 10000;

struct Result {
  Figures standing, moving;
  int bad = 0;
  int lower = 0;
  double cpuConnected = -1;
  double cpuLeft = -1;
};

// `Peer` is the controlling program's side of one endpoint (testing::TerminalPeer or TcpPeer).
template <class Peer>
std::string Ask(Peer& peer, const std::string& line) {
  peer.Write(line);
  return peer.Read(kReply, kReplyWaitMs);
}

template <class Peer>
Result Measure(Peer& peer, qint64 pid, const Options& o) {
  Result r;
  std::vector<double> standing, moving;
  for (int i = 0; i < o.queries; ++i) {
    SleepMs(100);
    const auto t0 = Clock::now();
    const std::string reply = Ask(peer, "\n");
    standing.push_back(MsSince(t0));
    if (reply != Standing(0x80)) ++r.bad;
  }
  // Motions of 0xFF * 16 ms, about 4 s, back and forth; a new one as soon as the robot stands.
  bool down = true;
  Ask(peer, testing::UniformPoseLine("FF", 0x10, "\r\n"));
  for (int i = 0; i < o.queries; ++i) {
    SleepMs(100);
    const auto t0 = Clock::now();
    const std::string reply = Ask(peer, "\n");
    moving.push_back(MsSince(t0));
    if (reply.size() != kReply) ++r.bad;
    if (!reply.empty() && reply[0] == 'a') ++r.lower;
    if (!reply.empty() && reply[0] == 'A') {
      down = !down;
      SleepMs(100);
      Ask(peer, testing::UniformPoseLine("FF", down ? 0x10 : 0x80, "\r\n"));
    }
  }
  r.standing = Summarise(standing);
  r.moving = Summarise(moving);
  // Let the last motion end, then sit still.
  SleepMs(4500);
  r.cpuConnected = CpuShare(pid, o.idleSeconds);
  peer.Close();
  SleepMs(300);
  r.cpuLeft = CpuShare(pid, o.idleSeconds);
  return r;
}

void Print(const char* what, const Result& r, int queries) {
  std::printf("%s\n", what);
  std::printf("  status round trip, standing: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
              r.standing.median, r.standing.p99, r.standing.max);
  std::printf(
      "  status round trip, moving:   median %.2f ms, p99 %.2f ms, max %.2f ms "
      "(%d of %d answered busy)\n",
      r.moving.median, r.moving.p99, r.moving.max, r.lower, queries);
  std::printf("  missing or wrong replies: %d\n", r.bad);
  std::printf("  CPU share, open and idle, peer connected: %.2f %% of one core\n",
              100 * r.cpuConnected);
  std::printf("  CPU share, open, after the peer left:     %.2f %% of one core\n", 100 * r.cpuLeft);
  std::fflush(stdout);
}

// Starts the program on `endpoint`; returns where to connect.
std::string Start(QProcess& p, const Options& o, const QString& endpoint) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(o.program, {"--link", endpoint});
  if (!p.waitForStarted(30000)) return {};
  std::string out;
  while (out.find('\n') == std::string::npos && p.waitForReadyRead(30000)) {
    out += p.readAllStandardOutput().toStdString();
  }
  const std::string line = out.substr(0, out.find('\n'));
  return line.rfind("link: ", 0) == 0 ? line.substr(6) : std::string();
}

bool Stop(QProcess& p) {
  kill(static_cast<pid_t>(p.processId()), SIGTERM);
  return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

int Run(const Options& o) {
  {
    QProcess p;
    const std::string path = Start(p, o, "pty");
    if (path.empty()) {
      std::fprintf(stderr, "endpoint_tool: %s did not start on a pseudo-terminal\n",
                   qPrintable(o.program));
      return 1;
    }
    testing::TerminalPeer peer(path);
    const Result r = Measure(peer, p.processId(), o);
    Print(("--link pty (" + path + ")").c_str(), r, o.queries);
    std::printf("  ended by SIGTERM with status 0: %s\n", Stop(p) ? "yes" : "NO");
  }
  {
    QProcess p;
    const std::string address = Start(p, o, "tcp:0");
    if (address.empty()) {
      std::fprintf(stderr, "endpoint_tool: %s did not start on TCP\n", qPrintable(o.program));
      return 1;
    }
    testing::TcpPeer peer(address);
    // Each query goes out at once rather than waiting to be joined with more.
    peer.Socket().setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const Result r = Measure(peer, p.processId(), o);
    Print(("--link tcp:0 (" + address + ")").c_str(), r, o.queries);
    std::printf("  ended by SIGTERM with status 0: %s\n", Stop(p) ? "yes" : "NO");
  }
  return 0;
}

}  // namespace
}  // namespace marlu::bench

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return marlu::bench::Run(marlu::bench::ParseOptions(argc, argv));
}
