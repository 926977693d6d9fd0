// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The findings of whole motions: every frame of the straight path from one pose to the next at a
// frame rate, plus the servos' speed and range, kept as the worst value per kind, channel or pair.
// And the check of a motion file along the player's paths.

#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/posture.h"
#include "link/motion_file.h"

namespace marlu {

enum class FindingKind { Balance, Support, Collision, Speed, Range };

struct Finding {
  FindingKind kind = FindingKind::Balance;
  // Time of the worst frame from the start of the motion (of the playback, in a file's check).
  std::int32_t atMs = 0;
  // Balance: the worst margin, its lean and verdict (marginal or tips), the boxes on the floor.
  double margin = 0;
  double leanDeg = 0;
  Verdict verdict = Verdict::Stable;
  // Balance: the boxes on the floor; support: the boxes other than the feet on the floor;
  // collision: the pair, lower index first.
  std::vector<int> boxes;
  double depth = 0;     // collision
  int channel = 0;      // speed and range: 1 to 24
  double degPerS = 0;   // speed
  double angleDeg = 0;  // range: the target's angle from home
  // Speed: the rated degrees per second; range: the limit passed, in degrees from home.
  double limit = 0;
};

struct MotionAnalysis {
  std::vector<Finding> findings;  // kinds in the order above, then by channel or pair
  int frames = 0;
  double minMargin = 0;
};

// The frame times of a motion of `motionTimeMs` at `frameHz`: each frame's elapsed time in
// whole milliseconds, rounded, the last one exactly the motion time.
std::vector<std::int32_t> FrameTimes(std::int32_t motionTimeMs, double frameHz);

// The positions at `elapsedMs` of a motion from `start` to `target`, as the frame loop computes
// them (halves to the even neighbour).
ChannelPositions PositionsAt(const ChannelPositions& start, const ChannelPositions& target,
                             std::int32_t motionTimeMs, std::int32_t elapsedMs);

// The motion from `start` to `target` over `motionTimeMs`, every frame at `frameHz` analysed.
MotionAnalysis AnalyseMotion(const PostureModel& model, const ChannelPositions& start,
                             const ChannelPositions& target, std::int32_t motionTimeMs,
                             double frameHz);

// The motion that the accepted pose line `poseLine` starts from `current`: its motion time and
// targets read as the robot reads them. Padding changes nothing: the fields read a short line's
// missing characters as the spaces they would be padded with.
MotionAnalysis AnalysePoseLine(const PostureModel& model, const ChannelPositions& current,
                               std::string_view poseLine, double frameHz);

// A finding of a motion file, at its row (line = row + 1).
struct RowFinding {
  int row = 0;
  Finding finding;
};

struct FileCheck {
  std::int64_t durationMs = 0;  // of the playback without a stop
  std::int64_t frames = 0;      // analysed, over every path
  double minMargin = 0;
  std::vector<RowFinding> findings;  // by row, then kind, channel or pair
};

// Plays `motions` from the home pose along the player's path with `repeats` and no stop, then
// once more for each row with a stop target, stopped while that row plays, through its exit;
// every frame at `frameHz` analysed. `table` converts the rows as the player does. A path that
// comes back to a state it was in (a loop without an exit) ends there.
FileCheck CheckMotionTable(const PostureModel& model, const ChannelTable& table,
                           const MotionTable& motions, int repeats, double frameHz);

}  // namespace marlu
