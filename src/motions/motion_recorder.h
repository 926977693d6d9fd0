// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recording: every pose line the robot accepts becomes one row of a motion file, so that what a
// controlling program told the robot can be played again from a motion button.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "robot/channel_table.h"

namespace marlu {

// The logical position that a motion file holds for servo target `servo` (0 to 255) of channel n:
// LogicalFromServo, where that plays back to the target. Where it does not (a target below the
// trim, or on a reversed channel above 255 plus the trim), the two digits that do: playback keeps
// only the low 8 bits of the servo position it computes.
int RecordedLogical(const ChannelTable& table, int n, int servo);

// A recorded row's pose text: "@", the line's motion time as two upper-case hex digits, then for
// channel 1 to 24 its letter and the RecordedLogical of the line's target, as the frame loop reads
// both fields. Whatever stood in the line's time field, the row plays back with the same motion
// time and never holds a "," or a line end that would break the file.
std::string RecordedPose(const ChannelTable& table, std::string_view poseLine);

class MotionRecorder {
 public:
  // The table is the robot's own, read at every row; a temporary would be gone by then.
  explicit MotionRecorder(const ChannelTable& table) : table_(table) {}
  explicit MotionRecorder(const ChannelTable&& table) = delete;

  // A new recording; rows held from an earlier one are dropped.
  void Start();
  // An accepted pose line. Recorded while recording; the row that fills the motion file ends the
  // recording by itself and calls onFull.
  void Record(std::string_view poseLine);
  // No more rows; those recorded are held until Close.
  void Stop() { recording_ = false; }
  // Drops the rows: nothing is open any more.
  void Close();

  bool Recording() const { return recording_; }
  // Started and not yet closed: recording, or stopped with its rows held.
  bool Open() const { return open_; }
  std::size_t RowCount() const { return rows_.size(); }

  // The motion file: one row per recorded line, each stepping on to the next ("+01") but the last
  // ("+00"), no stop targets, CR LF after every row. Empty when nothing was recorded.
  std::string FileText() const;

  // Called when the last row the file holds has been recorded. It comes from inside Motion, and so
  // perhaps from inside drawing: it must not process events or show anything.
  std::function<void()> onFull;

 private:
  const ChannelTable& table_;
  std::vector<std::string> rows_;
  bool recording_ = false;
  bool open_ = false;
};

}  // namespace marlu
