// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/window/view_mouse.h"

#include <algorithm>
#include <utility>

#include "render/view_controls.h"

namespace marlu {
namespace {

// The view buttons' indices that the wheel and the double click share.
constexpr int kStartView = 4;
constexpr int kZoomOut = 5;
constexpr int kZoomIn = 7;

}  // namespace

ViewMouse::ViewMouse(Sys3D& sys, std::function<bool()> busy, std::function<void()> redraw,
                     QObject* parent)
    : QObject(parent), sys_(sys), busy_(std::move(busy)), redraw_(std::move(redraw)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &ViewMouse::Redraw);
}

void ViewMouse::Press(QPoint pos) { dragFrom_ = pos; }

void ViewMouse::Release() { dragFrom_.reset(); }

void ViewMouse::Move(QPoint pos) {
  if (!dragFrom_) return;
  QPoint d = pos - *dragFrom_;
  dragFrom_ = pos;
  if (d.isNull()) return;
  DragView(sys_, d.x(), d.y());
  RequestRedraw();
}

void ViewMouse::Wheel(int eighths) {
  wheelRest_ += eighths;
  bool changed = false;
  // Whole notches only, each exactly one click on "＋" or "－"; the rest waits for the next event.
  while (wheelRest_ >= kWheelNotch) {
    ChangeView(sys_, kZoomIn);
    wheelRest_ -= kWheelNotch;
    changed = true;
  }
  while (wheelRest_ <= -kWheelNotch) {
    ChangeView(sys_, kZoomOut);
    wheelRest_ += kWheelNotch;
    changed = true;
  }
  if (changed) RequestRedraw();
}

void ViewMouse::DoubleClick(QPoint pos) {
  ChangeView(sys_, kStartView);
  // The button is down again: a drag may follow from here.
  dragFrom_ = pos;
  RequestRedraw();
}

void ViewMouse::RequestRedraw() {
  if (timer_.isActive()) return;
  // The first change after a quiet spell redraws at the next round of events; later ones wait
  // until a frame has passed since the last redraw.
  auto wait = std::chrono::microseconds(0);
  if (sinceRedraw_.isValid()) {
    auto since = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::nanoseconds(sinceRedraw_.nsecsElapsed()));
    wait = std::max(frame_ - since, std::chrono::microseconds(0));
  }
  // Rounded up: the timer counts whole milliseconds, and early would be more than once a frame.
  timer_.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
}

void ViewMouse::Redraw() {
  if (busy_()) return;
  sinceRedraw_.start();
  ++redraws_;
  redraw_();
}

}  // namespace marlu
