// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The motion-file player's way through a table, for whoever has to know it without a robot: which
// rows play and in which order (the player's own next-row rule), and what a row's line does.

#include <cstdint>
#include <string_view>

#include "motions/motion_file.h"
#include "motions/motion_player.h"

namespace marlu {

// Whether the player's line for the pose text `pose` moves the robot: ConvMotionLine makes a pose
// line of 6 characters or more; of a shorter pose, a line of 3 at most, which Motion only answers.
bool PoseMoves(std::string_view pose);

// How long the robot moves for a row with the pose text `pose`, as the player plays it: the
// motion time of its line, 0 for a row that does not move.
std::int32_t PlayedMotionMs(std::string_view pose);

// Follows the player's path through `table` from `row`: `visit(row)` for each row as it plays
// (before the player moves on), then on by NextRow, which carries `repeats` and `stopFlag` along
// (a visit may raise `stopFlag`: a stop pressed while its row plays). Ends where the player ends
// (a row outside the table or empty, a step of 0, a loop run out without a stop exit) or where
// `visit` returns false. `repeats` below 1 counts as 1, as the player counts it. `row`, `repeats`
// and `stopFlag` stand as the walk left them.
template <typename Visit>
void WalkPlayerPath(const MotionTable& table, int& row, int& repeats, bool& stopFlag,
                    Visit&& visit) {
  // Anything below 1 would count down without end.
  if (repeats < 1) repeats = 1;
  while (row >= 0 && row < kMotionRows) {
    if (table[static_cast<std::size_t>(row)].pose.empty()) return;
    if (!visit(row)) return;
    row = NextRow(table, row, repeats, stopFlag);
  }
}

}  // namespace marlu
