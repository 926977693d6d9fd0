// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The mouse on the drawing area: a left-button drag turns and tilts the view, the wheel zooms, a
// double click returns to the start view. The view changes with every event; the picture follows
// at most once per displayed frame, so a fast mouse never queues redraws.

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

#include "render/frame_rate.h"
#include "render/sys3d.h"

namespace marlu {

class ViewMouse : public QObject {
  Q_OBJECT
 public:
  // The display's frame at its usual rate (16667 µs), unless the window is told the display's own.
  static constexpr std::chrono::microseconds kDefaultFrame{
      static_cast<long long>(1e6 / kUsualFrameHz + 0.5)};
  static_assert(kDefaultFrame.count() == 16667);

  // `redraw` is the window's resize handling, the buttons' way to redraw. `busy` tells whether a
  // motion runs: its next frame shows the new view anyway, and a redraw of our own between two of
  // its frames would cost the motion that frame's time.
  ViewMouse(Sys3D& sys, std::function<bool()> busy, std::function<void()> redraw,
            QObject* parent = nullptr);

  // The left button went down on the drawing area, or came up.
  void Press(QPoint pos);
  void Release();
  // The mouse moved with the left button held; nothing unless the drag began on the drawing area.
  void Move(QPoint pos);
  // Wheel turned by `eighths` of a degree, positive away from the user. Partial notches of
  // high-resolution wheels add up to whole ones.
  void Wheel(int eighths);
  // Back to the start view, as "０".
  void DoubleClick(QPoint pos);

  // The shortest time between two redraws of ours.
  void SetFrameInterval(std::chrono::microseconds frame) { frame_ = frame; }
  std::chrono::microseconds FrameInterval() const { return frame_; }

  // A redraw has been asked for and not yet made.
  bool RedrawPending() const { return timer_.isActive(); }
  // Redraws made (not those left to a running motion).
  int Redraws() const { return redraws_; }

 private:
  void RequestRedraw();
  void Redraw();

  Sys3D& sys_;
  std::function<bool()> busy_;
  std::function<void()> redraw_;
  std::chrono::microseconds frame_ = kDefaultFrame;
  QTimer timer_;
  QElapsedTimer sinceRedraw_;
  std::optional<QPoint> dragFrom_;
  int wheelRest_ = 0;
  int redraws_ = 0;
};

}  // namespace marlu
