// SPDX-License-Identifier: GPL-3.0-or-later
// What the link monitor costs: a paced motion runs while the peer floods the link with status
// queries (batches of 100, 100 ms apart, so about 2,000 records a second), once with the monitor
// closed and once with it open, alternating. Figures: the round trip of a batch (from its write
// to its last reply), the motion's wall time and frames, and how many records the link made; then
// the CPU time of one refresh of the open monitor with its repaint.
//
//   QT_QPA_PLATFORM=offscreen ./monitor_tool [--rounds N] [--batch N]
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link_harness.h"
#include "robot/channel_table.h"
#include "shell/monitor/link_monitor.h"

namespace marlu::bench {
namespace {

struct Options {
  int rounds = 3;
  int batch = 100;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) o.rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--batch") == 0) {
      // One read of the port takes fewer than 256 bytes.
      o.batch = std::clamp(std::atoi(argv[i + 1]), 1, 250);
    }
  }
  return o;
}

struct Trial {
  std::vector<double> batchMs;
  std::vector<double> periodMs;  // wall time per frame, one figure per trial
  std::vector<double> motionMs;  // wall time of the 4,080 ms motion
  std::uint64_t frames = 0;
  std::uint64_t records = 0;
  int bad = 0;
};

// One motion of 255 x 16 ms under the flood.
void RunTrial(LinkedWindow& lw, const Options& o, bool monitorOpen, int target, Trial& t) {
  OnGui(&lw.f, [&] {
    if (monitorOpen) {
      lw.f.Monitor_Open();
    } else if (lw.f.Monitor() != nullptr) {
      lw.f.Monitor()->hide();
    }
  });
  lw.WaitIdle();
  SleepMs(100);
  const auto [frames0, records0] = OnGui(&lw.f, [&] {
    return std::pair{lw.f.Motions().DrawCount, lw.f.Traffic().Count()};
  });
  const auto t0 = Clock::now();
  lw.Ask(testing::UniformPoseLine("FF", target) + "\r\n");
  const std::string queries(static_cast<std::size_t>(o.batch), '\n');
  for (;;) {
    SleepMs(100);
    const auto b0 = Clock::now();
    if (!lw.pty->Write(queries)) {
      ++t.bad;
      break;
    }
    const std::string replies = lw.pty->Read(kReply * static_cast<std::size_t>(o.batch), 5000);
    const double ms = MsSince(b0);
    if (replies.size() != kReply * static_cast<std::size_t>(o.batch)) {
      ++t.bad;
      break;
    }
    t.batchMs.push_back(ms);
    if (replies[replies.size() - kReply] == 'A') break;  // the motion has ended
  }
  const double wall = MsSince(t0);
  const auto [frames1, records1] = OnGui(&lw.f, [&] {
    if (lw.f.Monitor() != nullptr && lw.f.Monitor()->isVisible()) lw.f.Monitor()->Refresh();
    return std::pair{lw.f.Motions().DrawCount, lw.f.Traffic().Count()};
  });
  t.frames += frames1 - frames0;
  t.records += records1 - records0;
  t.motionMs.push_back(wall);
  t.periodMs.push_back(wall / static_cast<double>(std::max<std::uint64_t>(1, frames1 - frames0)));
}

// One refresh of the shown monitor with `batch` new query records and its repaint, timed in the
// window's thread: what the monitor adds to the event processing between two frames at most 20
// times a second.
Figures MeasureRefresh(Form1& f, int batch, int rounds) {
  f.Monitor_Open();
  LinkMonitor& m = *f.Monitor();
  const std::string line = "\n";
  const std::string reply = Standing(0x80);
  std::vector<double> ms;
  std::uint32_t now = 0;
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < batch; ++i) {
      LinkEvent e;
      e.ms = now++;
      e.text = line;
      f.Traffic().Record(e);
      e.kind = LinkEvent::Kind::Replied;
      e.text = reply;
      f.Traffic().Record(e);
    }
    // Every channel moves a little, as in a motion.
    for (int n = 1; n <= kChannels; ++n) f.Robot().table.CurrentPos[n] ^= 1;
    const double c0 = ThreadCpuSeconds();
    m.Refresh();
    // The repaint that the refresh asked for.
    QCoreApplication::processEvents();
    ms.push_back((ThreadCpuSeconds() - c0) * 1000);
  }
  return Summarise(ms);
}

void Print(const char* what, const Trial& t) {
  const Figures batch = Summarise(t.batchMs);
  const Figures motion = Summarise(t.motionMs);
  const Figures period = Summarise(t.periodMs);
  std::printf("%-15s %8.2f %8.2f %8.2f   %8.0f   %6.2f   %7llu  %8llu  %d\n", what, batch.median,
              batch.p99, batch.max, motion.median, period.median,
              static_cast<unsigned long long>(t.frames), static_cast<unsigned long long>(t.records),
              t.bad);
}

}  // namespace
}  // namespace marlu::bench

int main(int argc, char** argv) {
  using namespace marlu::bench;
  PreferOffscreen();
  QApplication app(argc, argv);
  const Options o = ParseOptions(argc, argv);
  LinkedWindow lw;
  if (!lw.Started("monitor_tool")) return 2;
  bool linked = false;
  Trial closed, open;
  RunPeer(app, [&] {
    linked = lw.StartLink();
    if (!linked) return;
    int target = 0x20;
    for (int r = 0; r < o.rounds; ++r) {
      for (bool monitor : {false, true}) {
        RunTrial(lw, o, monitor, target, monitor ? open : closed);
        target = target == 0x20 ? 0xE0 : 0x20;
      }
    }
    lw.EndLink();
  });
  if (!linked) {
    std::fprintf(stderr, "monitor_tool: COM3 did not open\n");
    return 2;
  }
  std::printf("%d motions of 4080 ms each way, %d status queries every 100 ms during each\n",
              o.rounds, o.batch);
  std::printf(
      "monitor         batch round trip, ms     motion    ms per   frames   records  failed\n"
      "                  median      p99      max  wall, ms    frame\n");
  Print("closed", closed);
  Print("open", open);
  std::printf("\none refresh of the open monitor with its repaint, CPU ms (every channel moved)\n");
  for (int batch : {0, 1, 50}) {
    const Figures f = MeasureRefresh(lw.f, batch, 500);
    std::printf("  %2d new queries and replies: median %.2f, p99 %.2f\n", batch, f.median, f.p99);
  }
  return closed.bad + open.bad > 0 ? 1 : 0;
}
