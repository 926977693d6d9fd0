// SPDX-License-Identifier: GPL-3.0-or-later
// Motion on the wall clock: how long pose lines with the motion time fields 10, 30, 60 and FF keep
// the robot busy against their nominal time, with the frames a second, the program's CPU share and
// the status round trip while the robot moves; then a soak: an endless motion-file loop played for
// minutes while status queries come every 100 ms, counting unanswered lines and the growth of
// resident memory. The controlling program is a thread on the master end of a pseudo-terminal
// that the window opens as COM3. Run it on the platform to be measured:
//
//   QT_QPA_PLATFORM=offscreen ./motion_tool [--repeat N] [--soak-seconds S] [--seed N]
//                                           [--overlay 1]   (the posture overlay on)
//                                           [--physics 1]   (物理 on: the robot under gravity)
//   DISPLAY=:N QT_QPA_PLATFORM=xcb ./motion_tool ... [--x-server-pid PID]
//
// (scripts/bench-realtime runs both.) The end of a motion is seen by the controlling program as
// the first status reply in upper case. Queries go out 81 ms after the previous reply, just past
// the 80 ms in which the program does not read the port, with the first one after a random delay
// of up to one query period, so that the end falls anywhere between two queries: the busy time
// of one motion is taken from the sending of the pose line to the middle between the last busy
// and the first idle reply, and averaged over the repetitions. The window's own view of the same
// motion (from the pump accepting the line to the frame loop's end) is printed beside it.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "common/numtext.h"
#include "link_harness.h"

namespace marlu::bench {
namespace {

struct Options {
  int repeat = 0;  // 0: per field, enough for a steady mean
  double soakSeconds = 600;
  long xServerPid = 0;
  unsigned seed = 1;
  bool overlay = false;
  bool physics = false;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* v = argv[i + 1];
    if (std::strcmp(argv[i], "--repeat") == 0) o.repeat = std::max(1, std::atoi(v));
    if (std::strcmp(argv[i], "--soak-seconds") == 0) o.soakSeconds = std::atof(v);
    if (std::strcmp(argv[i], "--x-server-pid") == 0) o.xServerPid = std::atol(v);
    if (std::strcmp(argv[i], "--seed") == 0) o.seed = static_cast<unsigned>(std::atoi(v));
    if (std::strcmp(argv[i], "--overlay") == 0) o.overlay = std::atoi(v) != 0;
    if (std::strcmp(argv[i], "--physics") == 0) o.physics = std::atoi(v) != 0;
  }
  return o;
}

constexpr double kQueryGapMs = 81;

// The window's side of a motion, recorded in its thread: when the pump accepted the pose line and
// when the frame loop had ended (the first time the event loop goes to sleep with the robot idle).
struct WindowView {
  Clock::time_point accepted;
  Clock::time_point ended;
  bool armed = false;
  bool done = false;
  int listener = -1;
  QMetaObject::Connection sleep;

  void Start(LinkedWindow& lw) {
    listener = lw.f.Link().AddListener([this](const LinkEvent& e) {
      if (e.kind == LinkEvent::Kind::Received && e.fate == LineFate::Accepted) {
        accepted = Clock::now();
        armed = true;
        done = false;
      }
    });
    testing::RecordingToolkit* toolkit = &lw.w.toolkit;
    sleep = QObject::connect(QAbstractEventDispatcher::instance(),
                             &QAbstractEventDispatcher::aboutToBlock, [this, toolkit] {
                               if (armed && !toolkit->RunTimerEnabled()) {
                                 ended = Clock::now();
                                 armed = false;
                                 done = true;
                               }
                             });
  }
  void Stop(LinkedWindow& lw) {
    lw.f.Link().RemoveListener(listener);
    QObject::disconnect(sleep);
  }
};

// The CPU time of the program: the whole process but the peer thread that plays the controlling
// program. Called on the peer thread.
double ProgramCpuSeconds() { return CpuSeconds() - ThreadCpuSeconds(); }

struct FieldFigures {
  const char* field = "";
  int nominalMs = 0;
  int runs = 0;
  std::vector<double> wallMs;    // as the controlling program sees it
  std::vector<double> windowMs;  // as the window sees it
  double frames = 0;
  double busyMs = 0;  // the spans the CPU shares were taken over
  double cpuSeconds = 0;
  double xCpuSeconds = 0;
  std::vector<double> roundTrips;  // status queries answered while the robot moved
  int bad = 0;
};

double Sum(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return sum;
}

double Mean(const std::vector<double>& v) {
  return v.empty() ? 0 : Sum(v) / static_cast<double>(v.size());
}

// One pose line of field `field` from the standing robot to all channels at `target`.
void RunMotion(LinkedWindow& lw, const Options& o, FieldFigures& ff, int target, WindowView& view,
               std::mt19937& rng) {
  SleepMs(150);  // the robot stands and the port is read again
  const std::uint64_t draws0 = OnGui(&lw.f, [&lw] { return lw.f.Motions().DrawCount; });
  const double cpu0 = ProgramCpuSeconds();
  const double x0 = ProcessCpuSeconds(o.xServerPid);
  const auto sent = Clock::now();
  const std::string accepted = lw.Ask(testing::UniformPoseLine(ff.field, target) + "\r\n");
  if (!IsMoving(accepted)) {
    ++ff.bad;
    lw.WaitIdle();
    return;
  }
  auto lastBusy = Clock::now();
  double cpuBusy = ProgramCpuSeconds();
  double xBusy = ProcessCpuSeconds(o.xServerPid);
  std::uniform_real_distribution<double> phase(0, kQueryGapMs);
  SleepMs(kQueryGapMs + phase(rng));
  for (int i = 0; i < 1000; ++i) {
    const auto asked = Clock::now();
    const std::string reply = lw.Ask("\n");
    const auto answered = Clock::now();
    if (IsStanding(reply)) {
      const double endMs = (MsBetween(sent, lastBusy) + MsBetween(sent, answered)) / 2;
      ff.wallMs.push_back(endMs);
      break;
    }
    if (!IsMoving(reply)) {
      ++ff.bad;
      lw.WaitIdle();
      return;
    }
    ff.roundTrips.push_back(MsBetween(asked, answered));
    lastBusy = answered;
    cpuBusy = ProgramCpuSeconds();
    xBusy = ProcessCpuSeconds(o.xServerPid);
    SleepMs(kQueryGapMs - MsSince(answered));
  }
  const double spanMs = MsBetween(sent, lastBusy);
  ff.busyMs += spanMs;
  ff.cpuSeconds += cpuBusy - cpu0;
  if (x0 >= 0) ff.xCpuSeconds += xBusy - x0;
  struct Seen {
    std::uint64_t draws;
    bool done;
    double ms;
  };
  const Seen seen = OnGui(&lw.f, [&lw, &view] {
    return Seen{lw.f.Motions().DrawCount, view.done, MsBetween(view.accepted, view.ended)};
  });
  ff.frames += static_cast<double>(seen.draws - draws0);
  if (seen.done) ff.windowMs.push_back(seen.ms);
  ++ff.runs;
}

std::vector<FieldFigures> MeasureMotions(LinkedWindow& lw, const Options& o, std::mt19937& rng) {
  struct Plan {
    const char* field;
    int runs;
  };
  const Plan plans[] = {{"10", 16}, {"30", 12}, {"60", 8}, {"FF", 4}};
  WindowView view;
  OnGui(&lw.f, [&] { view.Start(lw); });
  std::vector<FieldFigures> out;
  int target = 0x20;
  for (const Plan& p : plans) {
    FieldFigures ff;
    ff.field = p.field;
    ff.nominalMs = static_cast<int>(ReadHex(p.field)) * 16;
    const int runs = o.repeat > 0 ? o.repeat : p.runs;
    for (int r = 0; r < runs; ++r) {
      RunMotion(lw, o, ff, target, view, rng);
      target = target == 0x20 ? 0xE0 : 0x20;
    }
    out.push_back(ff);
  }
  OnGui(&lw.f, [&] { view.Stop(lw); });
  return out;
}

void PrintMotions(const std::vector<FieldFigures>& all, bool xServer) {
  std::printf(
      "field nominal  runs  wall/nominal  window's view  frames/s  CPU %%  %s status round trip ms"
      "  bad\n",
      xServer ? "X CPU %" : "       ");
  std::printf(
      "           ms        (goal <= 1.03)                  (<= 15)            p50    p99\n");
  for (const FieldFigures& f : all) {
    const double wall = Mean(f.wallMs);
    const double window = Mean(f.windowMs);
    const Figures rt = Summarise(f.roundTrips);
    const double seconds = f.busyMs / 1000;
    char xcpu[16] = "";
    if (xServer) std::snprintf(xcpu, sizeof xcpu, "%7.1f", 100 * f.xCpuSeconds / seconds);
    std::printf("%-5s %7d  %4d  %12.3f  %13.3f  %8.1f  %5.1f  %7s  %17.2f %6.2f  %3d\n", f.field,
                f.nominalMs, f.runs, wall / f.nominalMs, window / f.nominalMs,
                f.frames / (Sum(f.windowMs) / 1000), 100 * f.cpuSeconds / seconds, xcpu, rt.median,
                rt.p99, f.bad);
  }
}

// Rows of 48, 128 and 512 ms; the last steps back to the first and no row has a stop exit, so
// the file plays until the window closes.
std::string EndlessMotionFile() {
  return testing::UniformPoseLine("03", 0x40) + ",+01!00\r\n" +
         testing::UniformPoseLine("08", 0xC0) + ",+01!00\r\n" +
         testing::UniformPoseLine("20", 0x10) + ",+01!00\r\n" +
         testing::UniformPoseLine("08", 0xF0) + ",-03!00\r\n";
}

struct SoakFigures {
  double seconds = 0;
  long queries = 0;
  long unanswered = 0;
  long malformed = 0;
  long busyReplies = 0;
  long rows = 0;
  std::uint64_t frames = 0;
  long long rssStart = 0;
  long long rssEnd = 0;
  long long rssMax = 0;
  std::vector<double> roundTrips;
  double cpuSeconds = 0;
};

SoakFigures Soak(LinkedWindow& lw, const Options& o) {
  SoakFigures s;
  lw.w.folder.Write("loop.txt", EndlessMotionFile());
  const std::string path = lw.w.folder.File("loop.txt");
  std::atomic<long> rows{0};
  OnGui(&lw.f, [&] {
    lw.f.Motions().AddAcceptedListener([&rows](const std::string&) { ++rows; });
    lw.f.Player().RunBtn_OLEDragDrop(0, {path});
    // Pressed from the event loop, so that the playback runs inside the link as a user's would.
    QTimer::singleShot(0, &lw.f, [&lw] { lw.f.RunBtn[0]->click(); });
  });
  // What is allocated once (the file's text, fonts of the busy replies, buffers) is in before
  // the first reading.
  const double warmUp = std::min(10.0, o.soakSeconds / 5);
  auto queryFor = [&](double seconds, bool count) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto next = Clock::now();
    while (Clock::now() < end) {
      next += std::chrono::milliseconds(100);
      const auto asked = Clock::now();
      const std::string reply = lw.Ask("\n", 2000);
      const double ms = MsSince(asked);
      if (count) {
        ++s.queries;
        if (reply.empty()) {
          ++s.unanswered;
        } else if (!WellFormed(reply)) {
          ++s.malformed;
          lw.pty->Drain(200);
        } else {
          s.roundTrips.push_back(ms);
          if (IsMoving(reply)) ++s.busyReplies;
        }
        s.rssMax = std::max(s.rssMax, testing::ResidentBytes());
      }
      std::this_thread::sleep_until(next);
    }
  };
  queryFor(warmUp, false);
  s.rssStart = testing::ResidentBytes();
  const long rows0 = rows;
  const std::uint64_t frames0 = OnGui(&lw.f, [&lw] { return lw.f.Motions().DrawCount; });
  const double cpu0 = ProgramCpuSeconds();
  const auto counted = Clock::now();
  queryFor(o.soakSeconds - warmUp, true);
  s.seconds = MsSince(counted) / 1000;
  s.cpuSeconds = ProgramCpuSeconds() - cpu0;
  s.rssEnd = testing::ResidentBytes();
  s.rows = rows - rows0;
  s.frames = OnGui(&lw.f, [&lw] { return lw.f.Motions().DrawCount; }) - frames0;
  return s;
}

void PrintSoak(const SoakFigures& s) {
  const Figures rt = Summarise(s.roundTrips);
  std::printf(
      "\nsoak: %.0f s of an endless motion-file loop (%ld rows, %.1f frames/s, CPU %.1f %%),"
      " a status query every 100 ms\n",
      s.seconds, s.rows, static_cast<double>(s.frames) / s.seconds, 100 * s.cpuSeconds / s.seconds);
  std::printf("  queries %ld, unanswered %ld, malformed %ld (goal: none), answered busy %ld\n",
              s.queries, s.unanswered, s.malformed, s.busyReplies);
  std::printf("  round trip ms: median %.2f, p99 %.2f, max %.2f\n", rt.median, rt.p99, rt.max);
  std::printf(
      "  resident memory: %.2f MB after the warm-up, %.2f MB at the end, %.2f MB at most"
      " (growth %.3f MB, goal < 1 MB)\n",
      s.rssStart / 1048576.0, s.rssEnd / 1048576.0, s.rssMax / 1048576.0,
      (s.rssEnd - s.rssStart) / 1048576.0);
}

}  // namespace
}  // namespace marlu::bench

int main(int argc, char** argv) {
  using namespace marlu::bench;
  PreferOffscreen();
  QApplication app(argc, argv);
  const Options o = ParseOptions(argc, argv);
  LinkedWindow lw;
  if (!lw.Started("motion_tool")) return 2;
  lw.f.PostureAct->setChecked(o.overlay);
  // The action, as the user's F6 would; a build without MuJoCo leaves it off.
  if (lw.f.PhysicsAct->isChecked() != o.physics) lw.f.PhysicsAct->trigger();
  QScreen* screen = lw.f.screen();
  std::printf("platform %s, screen refresh rate %.2f Hz, posture overlay %s, physics %s\n\n",
              QGuiApplication::platformName().toUtf8().constData(),
              screen ? screen->refreshRate() : 0.0, o.overlay ? "on" : "off",
              lw.f.PhysicsAct->isChecked() ? "on" : "off");

  bool linked = false;
  std::vector<FieldFigures> motions;
  SoakFigures soak;
  RunPeer(app, [&] {
    linked = lw.StartLink();
    if (linked) {
      std::mt19937 rng(o.seed);
      motions = MeasureMotions(lw, o, rng);
      if (o.soakSeconds > 0) soak = Soak(lw, o);
    }
    // Closing the window unwinds the playback and the link.
    OnGui(&lw.f, [&lw] { lw.f.close(); });
  });
  if (!linked) {
    std::fprintf(stderr, "motion_tool: COM3 did not open\n");
    return 2;
  }
  PrintMotions(motions, o.xServerPid > 0);
  int bad = 0;
  for (const FieldFigures& f : motions) bad += f.bad;
  if (o.soakSeconds > 0) {
    PrintSoak(soak);
    bad += static_cast<int>(soak.unanswered + soak.malformed);
  }
  return bad > 0 ? 1 : 0;
}
