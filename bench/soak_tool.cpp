// SPDX-License-Identifier: GPL-3.0-or-later
// The link under abuse: a peer floods the open link with random bytes (half with line feeds strewn
// in, half without any), then checks that valid pose lines are still answered right and how much
// the resident memory grew; then the peer hangs up, the program must sit still, and after the
// user ends and restarts the link on a new cable it must answer again. Exits non-zero when a check
// fails.
//
//   QT_QPA_PLATFORM=offscreen ./soak_tool [--bytes N] [--paced-bytes N] [--lines N]
//                                         [--hang-seconds S] [--seed N]
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "common/numtext.h"
#include "common/visible_bytes.h"
#include "link_harness.h"

namespace marlu::bench {
namespace {

struct Options {
  std::size_t bytes = 1 << 20;
  std::size_t pacedBytes = 1 << 18;
  int lines = 10;
  double hangSeconds = 2;
  unsigned seed = 1;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* v = argv[i + 1];
    if (std::strcmp(argv[i], "--bytes") == 0) o.bytes = std::strtoull(v, nullptr, 10);
    if (std::strcmp(argv[i], "--paced-bytes") == 0) o.pacedBytes = std::strtoull(v, nullptr, 10);
    if (std::strcmp(argv[i], "--lines") == 0) o.lines = std::max(1, std::atoi(v));
    if (std::strcmp(argv[i], "--hang-seconds") == 0) o.hangSeconds = std::atof(v);
    if (std::strcmp(argv[i], "--seed") == 0) o.seed = static_cast<unsigned>(std::atoi(v));
  }
  return o;
}

// The reply to a line that was accepted or refused while the robot moves: `idle`'s positions
// with lower-case letters.
std::string BusyReply(std::string idle) {
  for (std::size_t i = 0; i + 2 < 72 && i < idle.size(); i += 3)
    idle[i] = static_cast<char>(idle[i] + 32);
  return idle;
}

// A reply as one printable line.
std::string Printable(const std::string& reply) { return VisibleBytes(reply) + "\n"; }

struct FloodFigures {
  std::size_t sent = 0;
  std::size_t received = 0;
  std::size_t replies = 0;
  std::size_t malformed = 0;  // 81-byte slots that are no status reply, and a cut tail
  double seconds = 0;
  long long rssPeak = 0;
};

// Random bytes in chunks of random sizes while a second thread takes in whatever comes back. The
// first half has line feeds strewn in (one in 64 bytes on average), the second half none. At full
// speed the chunks are 1 to 4096 bytes, spread evenly over their logarithm, and pile up faster than
// the program looks, starting right after a reply; paced, they are 1 to 255 bytes a millisecond
// apart, so that most are read.
FloodFigures Flood(testing::PtyPair& pty, std::size_t total, bool paced, std::mt19937& rng) {
  FloodFigures r;
  std::string back;
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      back += pty.Read(1 << 20, 20);
      r.rssPeak = std::max(r.rssPeak, testing::ResidentBytes());
    }
    back += pty.Drain(500);
  });
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_real_distribution<double> chunkLog(0, std::log(4097.0));
  std::uniform_int_distribution<std::size_t> pacedSize(1, 255);
  std::uniform_int_distribution<int> oneIn64(0, 63);
  if (paced) {
    // Past the 80 ms after the last reply, so the program reads from the first byte on.
    SleepMs(100);
  } else {
    // Right after a reply, while the program does not read for 80 ms: everything piles up.
    pty.Write("\n");
    pty.Read(kReply, 5000);
  }
  const auto t0 = Clock::now();
  while (r.sent < total) {
    const bool withLineFeeds = r.sent < total / 2;
    const std::size_t size =
        paced ? pacedSize(rng) : static_cast<std::size_t>(std::exp(chunkLog(rng)));
    std::string chunk(std::min(size, total - r.sent), '\0');
    for (char& c : chunk) {
      int b = byte(rng);
      if (withLineFeeds && oneIn64(rng) == 0) b = '\n';
      if (!withLineFeeds && b == '\n') b = 'n';
      c = static_cast<char>(b);
    }
    if (!pty.Write(chunk)) break;
    r.sent += chunk.size();
    if (paced) SleepMs(1);
  }
  r.seconds = MsSince(t0) / 1000;
  stop = true;
  reader.join();
  r.received = back.size();
  r.replies = back.size() / kReply;
  for (std::size_t i = 0; i < r.replies; ++i) {
    if (!WellFormed(back.substr(i * kReply, kReply))) ++r.malformed;
  }
  if (back.size() % kReply != 0) ++r.malformed;
  return r;
}

void PrintFlood(const char* what, const FloodFigures& f) {
  std::printf(
      "%s flood: %zu bytes sent in %.2f s, %zu bytes back = %zu replies, %zu malformed,"
      " peak RSS %.2f MB\n",
      what, f.sent, f.seconds, f.received, f.replies, f.malformed, f.rssPeak / 1048576.0);
}

struct Checks {
  int failed = 0;
  void Expect(bool ok, const char* what) {
    if (ok) return;
    ++failed;
    std::printf("FAILED: %s\n", what);
  }
};

// The largest RecvBuf seen after every pump call of the drawing code and every round of the link
// loop; lives in the window's thread.
struct BufferWatch {
  std::size_t max = 0;
  QMetaObject::Connection round;

  void Start(Form1& f) {
    max = 0;
    f.Engine().SetPump([this, &f] {
      f.Link().ComPumpFromDrawing();
      max = std::max(max, f.Link().RecvBuf.size());
    });
    round = QObject::connect(QAbstractEventDispatcher::instance(),
                             &QAbstractEventDispatcher::aboutToBlock,
                             [this, &f] { max = std::max(max, f.Link().RecvBuf.size()); });
  }
  void Stop(Form1& f) {
    f.Engine().SetPump([&f] { f.Link().ComPumpFromDrawing(); });
    QObject::disconnect(round);
  }
};

class Soak {
 public:
  Soak(LinkedWindow& lw, const Options& o) : lw_(lw), o_(o), rng_(o.seed) {}

  int Run() {
    if (!lw_.StartLink()) {
      std::printf("FAILED: COM3 did not open\n");
      return 1;
    }
    const long long rssStart = testing::ResidentBytes();
    // A first round of everything, so that what is allocated once is in before the count.
    ValidLines(3);
    Flood(*lw_.pty, o_.bytes / 16, false, rng_);
    Flood(*lw_.pty, o_.pacedBytes / 16, true, rng_);
    Recover();
    const long long rssBefore = testing::ResidentBytes();

    OnGui(&lw_.f, [this] { watch_.Start(lw_.f); });
    const FloodFigures flood = Flood(*lw_.pty, o_.bytes, false, rng_);
    const FloodFigures paced = Flood(*lw_.pty, o_.pacedBytes, true, rng_);
    const std::size_t bufMax = OnGui(&lw_.f, [this] {
      watch_.Stop(lw_.f);
      return watch_.max;
    });
    Recover();
    const int good = ValidLines(o_.lines);
    const long long rssAfter = testing::ResidentBytes();

    // The peer hangs up while the robot stands.
    lw_.pty->HangUp();
    SleepMs(300);
    std::atomic<long> rounds{0};
    auto counter = OnGui(&lw_.f, [&rounds] {
      return QObject::connect(QAbstractEventDispatcher::instance(),
                              &QAbstractEventDispatcher::aboutToBlock, [&rounds] { ++rounds; });
    });
    const double cpuHung = CpuShareOver(o_.hangSeconds);
    const long hungRounds = rounds;
    const bool stillShown = OnGui(&lw_.f, [&] {
      QObject::disconnect(counter);
      return !lw_.f.ComBtn->isHidden();
    });
    const bool back = ComeBack(idle_.size() == kReply ? LastValue() : -1);
    const int goodBack = back ? ValidLines(2) : 0;

    // The peer hangs up in the middle of a motion, while the drawing code pumps.
    lw_.Ask(testing::UniformPoseLine("60", 0x30) + "\r\n");
    SleepMs(200);
    lw_.pty->HangUp();
    SleepMs(2000);
    const bool backAgain = ComeBack(0x30);
    const int goodAgain = backAgain ? ValidLines(2) : 0;
    lw_.EndLink();

    PrintFlood("full-speed", flood);
    PrintFlood("paced", paced);
    std::printf("largest RecvBuf during the floods: %zu characters (bound 4096)\n", bufMax);
    std::printf("valid pose lines after the flood answered right: %d of %d\n", good, o_.lines);
    std::printf(
        "resident memory: %.2f MB at link open, %.2f MB before the flood, %.2f MB after"
        " (growth %.3f MB, goal < 2 MB)\n",
        rssStart / 1048576.0, rssBefore / 1048576.0, rssAfter / 1048576.0,
        (rssAfter - rssBefore) / 1048576.0);
    std::printf(
        "hung up for %.1f s: CPU share %.2f %% of one core (goal < 2 %%), %ld loop rounds,"
        " link %s\n",
        o_.hangSeconds, cpuHung * 100, hungRounds,
        stillShown ? "still shown open" : "shown closed");
    std::printf("after ending and restarting the link on a new cable: %s, %d of 2 lines right\n",
                back ? "open" : "NOT OPEN", goodBack);
    std::printf("after a hang-up during a motion and a restart: %s, %d of 2 lines right\n",
                backAgain ? "open" : "NOT OPEN", goodAgain);

    Checks c;
    c.Expect(flood.sent == o_.bytes && paced.sent == o_.pacedBytes, "the whole flood went out");
    c.Expect(bufMax <= 4096, "RecvBuf stays within 4096 characters");
    c.Expect(good == o_.lines, "every valid line answered right after the flood");
    c.Expect(rssAfter - rssBefore < 2 * 1048576, "resident memory grows less than 2 MB");
    c.Expect(cpuHung < 0.02, "no spinning while hung up");
    c.Expect(back && goodBack == 2, "answers again after the link is restarted");
    c.Expect(backAgain && goodAgain == 2, "answers again after a hang-up during a motion");
    return c.failed == 0 ? 0 : 1;
  }

 private:
  // Ends the junk's unfinished line and waits until whatever it set going has ended.
  void Recover() {
    lw_.Ask("\n");
    lw_.pty->Drain(300);
    idle_ = lw_.WaitIdle(300);
  }

  // Pose lines of 128 ms, each answered at once with the standing positions in lower case and,
  // once it has run, with its targets; returns how many were right.
  int ValidLines(int n) {
    int good = 0;
    for (int i = 0; i < n; ++i) {
      const int v = 0x10 + (i * 37 + n) % 0xE0;
      SleepMs(100);
      const std::string accepted = lw_.Ask(testing::UniformPoseLine("08", v) + "\r\n");
      const std::string before = idle_;
      SleepMs(200);
      idle_ = lw_.WaitIdle();
      if (accepted == BusyReply(before) && idle_ == Standing(v)) {
        ++good;
      } else {
        std::printf("pose line %02X: answered\n  %s  then\n  %s  expected\n  %s  and\n  %s", v,
                    Printable(accepted).c_str(), Printable(idle_).c_str(),
                    Printable(BusyReply(before)).c_str(), Printable(Standing(v)).c_str());
      }
    }
    return good;
  }

  // Where the channels stand after ValidLines, which moves them all alike.
  int LastValue() const { return ReadHexField(idle_, 1); }

  // A new cable as COM3; the user ends the link and chooses COM3 again. The robot must answer
  // standing with all channels at `value`.
  bool ComeBack(int value) {
    if (!lw_.Replug()) return false;
    lw_.EndLink();
    if (!lw_.StartLink()) return false;
    idle_ = lw_.WaitIdle();
    if (idle_ == Standing(value)) return true;
    std::printf("after the restart: answered\n  %s  expected\n  %s", Printable(idle_).c_str(),
                Printable(Standing(value)).c_str());
    return false;
  }

  LinkedWindow& lw_;
  const Options& o_;
  std::mt19937 rng_;
  BufferWatch watch_;
  // The last reply of the standing robot.
  std::string idle_ = Standing(0x80);
};

}  // namespace
}  // namespace marlu::bench

int main(int argc, char** argv) {
  using namespace marlu::bench;
  PreferOffscreen();
  QApplication app(argc, argv);
  const Options o = ParseOptions(argc, argv);
  LinkedWindow lw;
  if (!lw.Started("soak_tool")) return 2;
  int rc = 1;
  RunPeer(app, [&] { rc = Soak(lw, o).Run(); });
  return rc;
}
