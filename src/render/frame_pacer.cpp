// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/frame_pacer.h"

#include <algorithm>
#include <cmath>

#include "render/frame_rate.h"

namespace marlu {
namespace {

constexpr double kWholeMsTolerance = 1e-6;

}  // namespace

double DisplayFrameIntervalMs(double hz) {
  if (!(hz > 0) || !std::isfinite(hz)) hz = kUsualFrameHz;
  return 1000.0 / hz;
}

FramePacer::FramePacer(ToolkitServices& toolkit) : toolkit_(toolkit) {}

void FramePacer::SetIntervalMs(double ms) {
  intervalMs_ = ms > 0 && std::isfinite(ms) ? ms : 0;
  // A new rate begins with the next picture.
  scheduled_ = false;
}

double FramePacer::SlotAheadMs(std::uint32_t now) const {
  // The clock wraps: the difference is taken in 32 bits and read as signed.
  return static_cast<double>(static_cast<std::int32_t>(slotMs_ - now)) + slotFraction_;
}

void FramePacer::NextSlot() {
  const double next = slotFraction_ + intervalMs_;
  // Three slots of 16.67 ms make 50 ms, not a hair more or less: sums that come out within a
  // rounding error of a whole millisecond are that millisecond.
  const double whole = std::floor(next + kWholeMsTolerance);
  slotMs_ += static_cast<std::uint32_t>(whole);
  slotFraction_ = std::max(0.0, next - whole);
  if (slotFraction_ < kWholeMsTolerance) slotFraction_ = 0;
}

void FramePacer::AwaitSlot() {
  if (intervalMs_ <= 0) return;
  const std::uint32_t now = toolkit_.NowMs();
  if (scheduled_) {
    const double ahead = SlotAheadMs(now);
    // More than a frame ahead cannot come from the schedule: the clock has wrapped all the way
    // round since the last picture. Start again as after any quiet moment.
    if (ahead > 0 && ahead <= intervalMs_ + 1) {
      // The clock counts whole milliseconds: wait for the reading at which the slot has begun.
      const std::uint32_t until = slotMs_ + (slotFraction_ > 0 ? 1u : 0u);
      if (wait_) {
        wait_(until);
      } else {
        toolkit_.SleepMs(until - now);
      }
      NextSlot();
      return;
    }
    // Late by less than a frame, as when drawing overran its slot a little: the schedule holds,
    // and the next slot comes a little sooner.
    if (ahead <= 0 && -ahead < intervalMs_) {
      NextSlot();
      return;
    }
  }
  // The first picture, or the first after a quiet moment or a long frame: shown at once, and the
  // slots follow from here.
  slotMs_ = now;
  slotFraction_ = 0;
  scheduled_ = true;
  NextSlot();
}

std::uint32_t FramePacer::MsUntilSlot() {
  if (intervalMs_ <= 0 || !scheduled_) return 0;
  const double ahead = SlotAheadMs(toolkit_.NowMs());
  if (ahead <= 0 || ahead > intervalMs_ + 1) return 0;
  return static_cast<std::uint32_t>(std::ceil(ahead));
}

}  // namespace marlu
