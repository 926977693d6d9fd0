// SPDX-License-Identifier: GPL-3.0-or-later
// How the serial link answers and what it costs: the round trip of a status query while the robot
// stands and while it moves, the process's CPU share while the link is open with nothing to do,
// and the redraw time with the link closed and open (unpaced: a frame's own work, without its wait
// for the display). The controlling program is a thread on the master end of a pseudo-terminal
// that the window opens as COM3.
//
//   QT_QPA_PLATFORM=offscreen ./link_tool [--queries N] [--idle-seconds S] [--frames F]
//                                         [--monitor]
// --monitor opens the link monitor before measuring.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "link_harness.h"

namespace marlu::bench {
namespace {

struct Options {
  int queries = 100;
  double idleSeconds = 5;
  int frames = 500;
  bool monitor = false;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const bool valued = i + 1 < argc;
    if (std::strcmp(argv[i], "--monitor") == 0) {
      o.monitor = true;
    } else if (valued && std::strcmp(argv[i], "--queries") == 0) {
      o.queries = std::max(1, std::atoi(argv[++i]));
    } else if (valued && std::strcmp(argv[i], "--idle-seconds") == 0) {
      o.idleSeconds = std::atof(argv[++i]);
    } else if (valued && std::strcmp(argv[i], "--frames") == 0) {
      o.frames = std::max(1, std::atoi(argv[++i]));
    }
  }
  return o;
}

struct FrameFigures {
  Figures us;
  double lastDrawMs = 0;  // median of what the frame loop counts
  std::uint64_t pumpCalls = 0;
};

// Redraws in the window's thread, timed around DrawObj, then counts the pump calls of one more.
// Unpaced: what a frame costs, without its wait for the display's next frame.
FrameFigures MeasureFrames(Form1& f, int frames) {
  FramePacer& pacer = f.Engine().Pacer();
  const double displayMs = pacer.IntervalMs();
  pacer.SetIntervalMs(0);
  std::vector<double> us;
  std::vector<double> lastMs;
  for (int i = 0; i < frames; ++i) {
    const auto t0 = Clock::now();
    f.DrawObj();
    us.push_back(MsSince(t0) * 1000);
    lastMs.push_back(f.Motions().LastDrawMs);
  }
  FrameFigures r;
  r.us = Summarise(us);
  r.lastDrawMs = Summarise(lastMs).median;
  f.Engine().SetPump([&f, &r] {
    ++r.pumpCalls;
    f.Link().ComPumpFromDrawing();
  });
  f.DrawObj();
  f.Engine().SetPump([&f] { f.Link().ComPumpFromDrawing(); });
  pacer.SetIntervalMs(displayMs);
  return r;
}

struct RoundTrips {
  std::vector<double> ms;
  int lower = 0;
  int bad = 0;  // missing, malformed or, for the standing robot, wrong replies
};

struct Results {
  bool linked = false;
  RoundTrips idle, gate, moving;
  double cpuShare = -1;
  FrameFigures framesOpen;
};

// One status query; its time and the case of its reply are recorded. Returns the reply.
std::string Query(LinkedWindow& lw, RoundTrips& rt, const std::string& expected) {
  const auto t0 = Clock::now();
  const std::string reply = lw.Ask("\n");
  const double ms = MsSince(t0);
  if (!WellFormed(reply)) {
    ++rt.bad;
    return reply;
  }
  rt.ms.push_back(ms);
  if (IsMoving(reply)) ++rt.lower;
  if (!expected.empty() && reply != expected) ++rt.bad;
  return reply;
}

void Peer(LinkedWindow& lw, const Options& o, Results& r) {
  r.linked = lw.StartLink();
  if (!r.linked) return;
  const std::string idle = Standing(0x80);

  // The robot stands; each query goes out well after the 80 ms that follow a reply, in which the
  // port is not read.
  for (int i = 0; i < o.queries; ++i) {
    SleepMs(100);
    Query(lw, r.idle, idle);
  }
  // Queries that arrive just as the port is read again after a reply.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> edge(80.0, 82.0);
  for (int i = 0; i < o.queries; ++i) {
    SleepMs(edge(rng));
    Query(lw, r.gate, idle);
  }
  // The robot moves: each pose line lasts 255 x 16 ms of drawing; when a reply shows the robot
  // standing, the next line goes out.
  int target = 0x20;
  auto startMotion = [&] {
    SleepMs(100);
    lw.Ask(testing::UniformPoseLine("FF", target) + "\r\n");
    target = target == 0x20 ? 0xE0 : 0x20;
  };
  startMotion();
  for (int i = 0; i < o.queries; ++i) {
    SleepMs(100);
    const std::string reply = Query(lw, r.moving, "");
    if (IsStanding(reply)) startMotion();
  }
  lw.WaitIdle();

  SleepMs(1000);
  r.cpuShare = CpuShareOver(o.idleSeconds);
  r.framesOpen = OnGui(&lw.f, [&lw, &o] { return MeasureFrames(lw.f, o.frames); });
  lw.EndLink();
}

void PrintRoundTrips(const char* what, const RoundTrips& rt, const char* goal, bool met) {
  const Figures f = Summarise(rt.ms);
  std::printf("%-34s %8.3f %8.3f %8.3f  %3zu/%-3zu  %4d   %-16s %s\n", what, f.median, f.p99, f.max,
              rt.ms.size(), rt.ms.size() + static_cast<std::size_t>(rt.bad), rt.lower, goal,
              met ? "ok" : "MISSED");
}

void PrintFrames(const char* what, const FrameFigures& f) {
  std::printf("%-34s %8.3f %8.3f %8.3f  LastDrawMs median %.0f, %llu pump calls a frame\n", what,
              f.us.median / 1000, f.us.p99 / 1000, f.us.max / 1000, f.lastDrawMs,
              static_cast<unsigned long long>(f.pumpCalls));
}

}  // namespace
}  // namespace marlu::bench

int main(int argc, char** argv) {
  using namespace marlu::bench;
  PreferOffscreen();
  QApplication app(argc, argv);
  const Options o = ParseOptions(argc, argv);
  LinkedWindow lw;
  if (!lw.Started("link_tool")) return 2;
  if (o.monitor) lw.f.Monitor_Open();

  const FrameFigures framesClosed = MeasureFrames(lw.f, o.frames);
  Results r;
  RunPeer(app, [&] { Peer(lw, o, r); });
  if (!r.linked) {
    std::fprintf(stderr, "link_tool: COM3 did not open\n");
    return 2;
  }

  std::printf("link monitor %s\n\n", o.monitor ? "open" : "closed");
  std::printf(
      "status query round trip, ms         median      p99      max  replies  lower  goal\n");
  const Figures idle = Summarise(r.idle.ms);
  const Figures moving = Summarise(r.moving.ms);
  PrintRoundTrips("robot standing, 100 ms apart", r.idle, "median < 1 ms", idle.median < 1.0);
  PrintRoundTrips("robot standing, 80-82 ms apart", r.gate, "", true);
  PrintRoundTrips("robot moving, 100 ms apart", r.moving, "p99 < 10 ms", moving.p99 < 10.0);
  std::printf("\nCPU share, link open and idle for %.0f s: %.2f %% of one core   goal < 2 %%  %s\n",
              o.idleSeconds, r.cpuShare * 100, r.cpuShare < 0.02 ? "ok" : "MISSED");
  std::printf("\nframe time (%d frames), ms             median      p99      max\n", o.frames);
  PrintFrames("link closed", framesClosed);
  PrintFrames("link open, idle", r.framesOpen);
  const int bad = r.idle.bad + r.gate.bad + r.moving.bad;
  if (bad > 0) std::printf("\n%d replies missing or wrong\n", bad);
  return bad > 0 ? 1 : 0;
}
