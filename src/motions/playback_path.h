// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The way the motion-file player goes through a table, worked out without moving anything: which
// rows play, in which order, and when, for the editor's plot and its checks.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "motions/motion_file.h"
#include "robot/channel_table.h"

namespace marlu {

// One row played: which row, and when its motion starts and ends (ms from the playback's start).
struct PathStep {
  int row;
  std::int64_t startMs;
  std::int64_t endMs;
};

// The rows the player plays from row `first` with `repeats` (no stop pressed), as it would play
// them: each row's motion lasts its motion time. A loop without a way out is followed until
// `maxSteps` rows have played.
std::vector<PathStep> PlaybackPath(const MotionTable& table, int first, int repeats, int maxSteps);

// The motions that bring the robot to each row, as the player can come to it: from the pose of
// every row whose step or stop target leads there (and from `home` for row 0), to the row's own,
// in the row's motion time. `from` is the row before in the file when that one leads there (or
// when no row the player reaches does), `alsoFrom` the others. Positions are servo positions at
// indices 1 to 24, as the channel table holds them.
struct RowMotion {
  ChannelTable::Column from{};
  std::vector<ChannelTable::Column> alsoFrom;
  ChannelTable::Column to{};
  std::int32_t timeMs = 0;
  bool moves = true;  // false for a row too short to be a pose line
  // The row's step or stop target points past the rows; the row's step closes a loop that the
  // player never leaves (no stop target on the way once the repeats run out).
  bool stepOutside = false;
  bool stopOutside = false;
  bool endlessLoop = false;
  bool operator==(const RowMotion&) const = default;
};
std::vector<RowMotion> RowMotions(const MotionTable& table, int rows, const ChannelTable& channels,
                                  const ChannelTable::Column& home);

// The posture checks' findings for the motion that reaches a row; empty when none.
using RowChecker = std::function<std::vector<std::string>(const RowMotion& motion)>;

}  // namespace marlu
