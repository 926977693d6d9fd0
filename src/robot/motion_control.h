// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one entry point that drives the robot (Motion), the frame loop that carries out an accepted
// pose line (RunTimer's tick) and the redraw that every frame goes through (DrawObj).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/toolkit.h"
#include "render/sys3d.h"
#include "robot/kestan_m.h"

namespace marlu {

inline constexpr std::size_t kPoseLineLength = 75;

// What Motion makes of a line: a status query (3 characters or fewer, never moves the robot), a
// pose it accepts, or a pose it refuses because the robot is moving.
enum class LineFate { Query, Accepted, Busy };
LineFate FateOf(std::string_view line, bool busy);

// A pose line's motion time counts in steps of this many milliseconds.
inline constexpr int kMsPerTimeUnit = 16;

// The motion time of a pose line in milliseconds: the field at positions 2-3 times
// kMsPerTimeUnit, and 1 when that gives 0.
std::int32_t MotionTimeMsOf(std::string_view poseLine);

// What DrawObj builds in place of the figure alone: the figure with something drawn into it and
// around it (the posture overlay when the user has switched it on).
class FigureOverlay {
 public:
  virtual ~FigureOverlay() = default;
  // Emits the figure at the base point (through KestanM::BuildRobot) and whatever goes with it.
  virtual void BuildFigure(Sys3D& sys, KestanM& robot, float x, float y, float z) = 0;
};

class MotionControl {
 public:
  using MotionFn = std::function<std::string(std::string& line, std::int16_t mode)>;

  MotionControl(ToolkitServices& toolkit, Sys3D& sys, KestanM& robot);

  // The last accepted pose line; the frame loop reads it.
  std::string PoseLine;
  // Duration of the most recent DrawObj in milliseconds; the frame loop's time step.
  std::int32_t LastDrawMs = 0;
  // Frames drawn since start.
  std::uint64_t DrawCount = 0;

  // Builds the figure on every redraw when set; the figure alone when not.
  FigureOverlay* overlay = nullptr;

  // Listeners get every line that Motion accepts, padded, once it is PoseLine and the robot is
  // busy, in the order they were added. Each feature adds its own, so none silently replaces
  // another's. The id removes the listener again.
  using AcceptedListener = std::function<void(const std::string& poseLine)>;
  int AddAcceptedListener(AcceptedListener listener);
  void RemoveAcceptedListener(int id);

  // Hands a pose line to the robot. Accepted when longer than 3 characters and no motion runs; the
  // line is then padded to 75 characters in place. Mode 1 returns only when no motion runs any
  // more. Returns the status reply.
  std::string Motion(std::string& line, std::int16_t mode);

  // The 81-character status reply: letters in lower case while a motion runs, or when `busy`.
  std::string StatusReply(bool busy = false) const;

  // RunTimer's tick: runs the whole motion of PoseLine, frame by frame, then ends the busy state.
  // Not entered again while it runs.
  void RunTimer_Timer();

  // Rebuild the figure from the channel table, draw it and measure how long that took.
  void DrawObj();

 private:
  ToolkitServices& toolkit_;
  Sys3D& sys_;
  KestanM& robot_;
  std::vector<std::pair<int, AcceptedListener>> acceptedListeners_;
  int nextAcceptedListener_ = 0;
  bool inTick_ = false;
};

}  // namespace marlu
