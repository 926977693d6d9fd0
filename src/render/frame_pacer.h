// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures go to the screen at most once per display frame. The refresh waits here for the next
// display slot before it shows the picture, so the wait is part of the redraw and of the time the
// redraw measures. The slots follow each other at the display's frame interval, kept to the
// fraction of a millisecond (16.67 ms at 60 Hz); a refresh whose slot has passed, such as the
// first after a quiet moment, shows its picture at once.

#include <cstdint>
#include <functional>

#include "common/toolkit.h"

namespace marlu {

// The frame interval of a display refreshing `hz` times a second; a display that does not know
// its rate (0, negative, not a number) counts as 60 Hz.
double DisplayFrameIntervalMs(double hz);

class FramePacer {
 public:
  explicit FramePacer(ToolkitServices& toolkit);

  // The display's frame interval in milliseconds; 0 (the default) shows every picture at once.
  void SetIntervalMs(double ms);
  double IntervalMs() const { return intervalMs_; }

  // How the time until a slot is spent: called with the clock reading at which the slot begins,
  // it returns once the clock has reached it (or the program is closing). It must deliver no
  // window events that act on the program (painting another window is fine). Unset, the toolkit
  // sleeps.
  using WaitFn = std::function<void(std::uint32_t untilMs)>;
  void SetWait(WaitFn wait) { wait_ = std::move(wait); }
  const WaitFn& Wait() const { return wait_; }

  // Called by the refresh just before it shows a picture: waits for the next slot unless it has
  // passed, and takes it.
  void AwaitSlot();

  // Milliseconds until a picture may be shown without waiting; 0 when it may be shown now. For
  // redraws that can choose their moment, such as those that follow the mouse.
  std::uint32_t MsUntilSlot();

 private:
  // The next slot, from now: positive while it lies ahead.
  double SlotAheadMs(std::uint32_t now) const;
  void NextSlot();

  ToolkitServices& toolkit_;
  WaitFn wait_;
  double intervalMs_ = 0;
  bool scheduled_ = false;
  // The next slot: a clock reading and the fraction of a millisecond after it.
  std::uint32_t slotMs_ = 0;
  double slotFraction_ = 0;
};

}  // namespace marlu
