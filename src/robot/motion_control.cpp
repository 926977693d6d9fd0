// SPDX-License-Identifier: GPL-3.0-or-later
#include "robot/motion_control.h"

#include <algorithm>
#include <limits>

#include "common/numtext.h"

namespace marlu {
namespace {

// Longest wait between two looks at the busy state while Motion waits; the running timer wakes
// the wait much sooner.
constexpr std::uint32_t kBusyWaitMs = 50;

}  // namespace

LineFate FateOf(std::string_view line, bool busy) {
  if (line.size() <= 3) return LineFate::Query;
  return busy ? LineFate::Busy : LineFate::Accepted;
}

std::int32_t MotionTimeMsOf(std::string_view poseLine) {
  std::int32_t ms = ReadHexField(poseLine, 1) * kMsPerTimeUnit;
  return ms == 0 ? 1 : ms;
}

MotionControl::MotionControl(ToolkitServices& toolkit, Sys3D& sys, KestanM& robot)
    : toolkit_(toolkit), sys_(sys), robot_(robot) {}

int MotionControl::AddAcceptedListener(AcceptedListener listener) {
  acceptedListeners_.emplace_back(nextAcceptedListener_, std::move(listener));
  return nextAcceptedListener_++;
}

void MotionControl::RemoveAcceptedListener(int id) {
  std::erase_if(acceptedListeners_, [id](const auto& entry) { return entry.first == id; });
}

std::string MotionControl::Motion(std::string& line, std::int16_t mode) {
  if (FateOf(line, toolkit_.RunTimerEnabled()) == LineFate::Accepted) {
    if (line.size() < kPoseLineLength) line.resize(kPoseLineLength, ' ');
    PoseLine = line;
    toolkit_.SetRunTimerEnabled(true);
    // A copy: a listener may play a row, and so add or remove listeners, while they are called.
    const auto listeners = acceptedListeners_;
    for (const auto& entry : listeners) entry.second(PoseLine);
  }
  if (mode == 1) {
    // Events are processed at least once, also when nothing runs; then sleep in the event loop
    // until the motion has ended.
    toolkit_.ProcessEvents();
    while (toolkit_.RunTimerEnabled() && !toolkit_.ShutdownRequested()) {
      toolkit_.WaitForEvents(kBusyWaitMs);
    }
  }
  return StatusReply();
}

std::string MotionControl::StatusReply(bool busyAnyway) const {
  const bool busy = busyAnyway || toolkit_.RunTimerEnabled();
  std::string reply;
  reply.reserve(81);
  for (int n = 1; n <= kChannels; ++n) {
    reply.push_back(ChannelLetter(n, busy));
    AppendHex2(reply, robot_.table.CurrentPos[n], false);
  }
  reply += "#808080\r\n";
  return reply;
}

void MotionControl::RunTimer_Timer() {
  // The timer stays enabled through the motion (it is the busy state), so its later ticks land
  // here while the frame loop processes events.
  if (inTick_) return;
  inTick_ = true;
  ChannelTable& t = robot_.table;

  const std::int32_t motionTimeMs = MotionTimeMsOf(PoseLine);
  ChannelArray<std::int16_t> startPos{};
  for (int n = 1; n <= kChannels; ++n) startPos[n] = t.CurrentPos[n];
  for (int n = 1; n <= kChannels; ++n) {
    t.TargetPos[n] = static_cast<std::int16_t>(ReadHexField(PoseLine, 3 * n + 1));
  }
  std::int16_t elapsedMs = 0;
  for (;;) {
    std::int64_t e = static_cast<std::int64_t>(elapsedMs) + LastDrawMs;
    elapsedMs = static_cast<std::int16_t>(std::min<std::int64_t>(e, motionTimeMs));
    for (int n = 1; n <= kChannels; ++n) {
      double step = static_cast<double>(t.TargetPos[n] - startPos[n]) / motionTimeMs;
      t.CurrentPos[n] = ToInt16(step * elapsedMs + startPos[n]);
    }
    toolkit_.ProcessEvents();
    if (toolkit_.ShutdownRequested()) break;
    DrawObj();
    if (elapsedMs == motionTimeMs) break;
  }
  toolkit_.SetRunTimerEnabled(false);
  inTick_ = false;
}

void MotionControl::DrawObj() {
  std::uint32_t t0 = toolkit_.NowMs();
  if (!sys_.BeginScene()) return;
  if (overlay != nullptr) {
    overlay->BuildFigure(sys_, robot_, kFigureBase.X, kFigureBase.Y, kFigureBase.Z);
  } else {
    robot_.BuildRobot(sys_, kFigureBase.X, kFigureBase.Y, kFigureBase.Z);
  }
  sys_.DrawScene();
  ++DrawCount;
  std::uint32_t t1 = toolkit_.NowMs();
  // The clock wraps; the unsigned difference stays small and positive.
  std::uint32_t d = t1 - t0;
  LastDrawMs = static_cast<std::int32_t>(std::min<std::uint32_t>(
      d, static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())));
}

}  // namespace marlu
