// SPDX-License-Identifier: GPL-3.0-or-later
// A fast mouse on the real window: drag moves come from a 1 ms timer, as a high-rate mouse sends
// them. Prints the redraws they cause with the robot standing, and what they do to a running
// motion's length, against the same motion without them.
//
//   QT_QPA_PLATFORM=offscreen build/release/mouse_tool
#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>
#include <string>

#include "link_harness.h"
#include "shell/window/form1.h"
#include "support/pose_lines.h"
#include "support/program_folder.h"

namespace {

using marlu::bench::Clock;
using marlu::bench::MsSince;

// Left-button drag moves on the drawing area, one per millisecond while running.
class Mover {
 public:
  explicit Mover(marlu::Form1& form) : form_(form) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Move(); });
  }
  void Start() {
    Send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    timer_.start();
  }
  void Stop() {
    timer_.stop();
    Send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  }
  long moves = 0;

 private:
  void Move() {
    ++moves;
    x_ = 100 + static_cast<int>(moves % 200);
    Send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
  }
  void Send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QPointF at(x_, 200);
    QMouseEvent ev(type, at, form_.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&form_, &ev);
  }
  marlu::Form1& form_;
  QTimer timer_;
  int x_ = 100;
};

void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  marlu::bench::PreferOffscreen();
  QApplication app(argc, argv);
  marlu::testing::StartedWindow w;
  if (!w.loaded) return 1;
  marlu::Form1& f = *w.form;
  f.show();
  Spin(200);

  // Standing: every redraw comes from the mouse.
  Mover mover(f);
  const std::uint64_t frames0 = f.Motions().DrawCount;
  const auto t0 = Clock::now();
  mover.Start();
  Spin(3000);
  mover.Stop();
  const double standMs = MsSince(t0);
  const double frames = static_cast<double>(f.Motions().DrawCount - frames0);
  std::printf("standing, %.0f s: %.0f moves/s, %.1f redraws/s (frame interval %.3f ms)\n",
              standMs / 1000, mover.moves * 1000.0 / standMs, frames * 1000.0 / standMs,
              f.Mouse().FrameInterval().count() / 1000.0);

  // A motion of 63 x 16 = 1008 ms, alone and under the same stream of moves.
  std::string start = marlu::testing::UniformPoseLine("01", 0x40);
  f.Motion(start, 1);
  for (int round = 0; round < 3; ++round) {
    for (bool moving : {false, true}) {
      std::string there = marlu::testing::UniformPoseLine("3F", 0xC0);
      Mover m(f);
      if (moving) m.Start();
      const std::uint64_t before = f.Motions().DrawCount;
      const int redraws = f.Mouse().Redraws();
      const auto m0 = Clock::now();
      f.Motion(there, 1);
      const double ms = MsSince(m0);
      if (moving) m.Stop();
      std::printf("motion of 1008 ms, %s: %.1f ms wall, %llu frames, %d redraws of the mouse's\n",
                  moving ? "mouse dragging" : "mouse still   ", ms,
                  static_cast<unsigned long long>(f.Motions().DrawCount - before),
                  f.Mouse().Redraws() - redraws);
      // Back to where the next round starts.
      std::string back = start;
      f.Motion(back, 1);
      Spin(50);
    }
  }
  return 0;
}
