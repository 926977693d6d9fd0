// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The findings of whole motions: every frame of the straight path from one pose to the next at a
// frame rate, plus the servos' speed and range, kept as the worst value per kind, channel or pair.
// And the check of a motion file along the player's paths.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/posture.h"
#include "motions/motion_file.h"

namespace marlu {

// In the order they are reported within a row.
enum class FindingKind { File, Loop, Balance, Floor, Lean, Support, Collision, Speed, Range };

// Errors: what the robot cannot do or the file does not say (a fall, a collision, a servo
// overrun, a foot through the floor, a line not played, a loop without end). Warnings: what it
// can do, narrowly (a marginal balance or a tip onto the feet, a stand on something other than
// the feet, a body leaned far).
enum class Severity { Warning, Error };

struct Finding {
  FindingKind kind = FindingKind::Balance;
  // Time of the worst frame from the start of the motion (of the playback, in a file's check).
  std::int32_t atMs = 0;
  // Balance: the worst margin, its lean and verdict (marginal, tips or falls), the boxes on the
  // floor, how far it rolled and what it came to rest on. Lean: the lean.
  double margin = 0;
  double leanDeg = 0;
  Verdict verdict = Verdict::Stable;
  double rollDeg = 0;
  std::vector<int> restingOn;
  // Balance: the boxes on the floor; support: the boxes other than the feet on the floor;
  // collision: the pair, lower index first; floor: the foot.
  std::vector<int> boxes;
  double depth = 0;     // collision, floor
  int channel = 0;      // speed and range: 1 to 24
  double degPerS = 0;   // speed
  double angleDeg = 0;  // range: the target's angle from home
  // Speed: the rated degrees per second; range: the limit passed, in degrees from home.
  double limit = 0;
  // File and loop: what is wrong, by name ("unread", "past_256", "short_pose", "bad_field",
  // "bad_step", "step_outside", "stop_outside"; "never_ends"), and in words.
  std::string reason;
  std::string detail;
  // File: motion lines left unread; step_outside, stop_outside, loop: the row pointed at.
  int count = 0;
  int target = 0;
};

Severity SeverityOf(const Finding& finding);

struct MotionAnalysis {
  std::vector<Finding> findings;  // kinds in the order above, then by channel or pair
  int frames = 0;
  // The smallest margin of a frame that stands or falls (a tip says how far it rolled instead);
  // infinite when every frame tips.
  double minMargin = 0;
};

// The frame times of a motion of `motionTimeMs` at `frameHz`: each frame's elapsed time in
// whole milliseconds, rounded, the last one exactly the motion time.
std::vector<std::int32_t> FrameTimes(std::int32_t motionTimeMs, double frameHz);

// The 24 targets of a pose line as the frame loop reads them: a short line's missing fields, padded
// with blanks by Motion, read as 0.
ChannelPositions TargetsOf(std::string_view poseLine);

// The positions at `elapsedMs` of a motion from `start` to `target`, as the frame loop computes
// them (halves to the even neighbour).
ChannelPositions PositionsAt(const ChannelPositions& start, const ChannelPositions& target,
                             std::int32_t motionTimeMs, std::int32_t elapsedMs);

// The motion from `start` to `target` over `motionTimeMs`, every frame at `frameHz` analysed, and
// between two frames that turn a servo further than a few degrees, poses in between, so that
// nothing passes through between two frames. `stance`, when given, is where the robot stood
// before and is left where it stands after.
MotionAnalysis AnalyseMotion(const PostureModel& model, const ChannelPositions& start,
                             const ChannelPositions& target, std::int32_t motionTimeMs,
                             double frameHz, Stance* stance = nullptr);

// The motion that the accepted pose line `poseLine` starts from `current`: its motion time and
// targets read as the robot reads them. Padding changes nothing: the fields read a short line's
// missing characters as the spaces they would be padded with.
MotionAnalysis AnalysePoseLine(const PostureModel& model, const ChannelPositions& current,
                               std::string_view poseLine, double frameHz, Stance* stance = nullptr);

// A finding of a motion file, at its row (line = row + 1; for a line the player never reads, the
// line's number less one). An accepted finding is one the motion's author means; it is listed
// with the reason given and decides no exit status.
struct RowFinding {
  int row = 0;
  Finding finding;
  bool accepted = false;
  std::string acceptedBecause;
};

struct FileCheck {
  std::int64_t durationMs = 0;  // of the playback without a stop
  std::int64_t frames = 0;      // analysed, over every path
  double minMargin = 0;
  std::vector<RowFinding> findings;  // by row, then kind, channel or pair
  bool collisionsChecked = false;    // false: the report says that they went unchecked
};

// Plays `motions` from `start` (servo positions; none: the home pose) along the player's path
// with `repeats` and no stop, then once more for each row with a stop target, stopped while that
// row plays, through its exit; every frame at `frameHz` analysed. `table` converts the rows as
// the player does. A path that comes back to a state it was in (a loop without an exit) ends
// there, with a `loop` finding.
FileCheck CheckMotionTable(const PostureModel& model, const ChannelTable& table,
                           const MotionTable& motions, int repeats, double frameHz,
                           const ChannelPositions* start = nullptr);

}  // namespace marlu
