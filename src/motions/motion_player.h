// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The motion buttons, the window drop and the stop button: motion files are registered, read into
// a motion table and played row by row through Motion, following steps, repeats and stop exits.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/text_files.h"
#include "common/toolkit.h"
#include "motions/motion_file.h"
#include "robot/channel_table.h"

namespace marlu {

// How often a loop may be set to run: the loop scroll bar's range, 1 to this, and --check's
// --repeats, read as one digit.
inline constexpr int kMaxRepeats = 9;
static_assert(kMaxRepeats <= 9, "--repeats is read as one digit");

// Where a playback goes once row `row` of `table` has been played: the next row, or -1 when the
// playback ends there. `repeats` (the loops still to run) and `stopFlag` (a stop was requested)
// carry over from row to row; a backward step counts `repeats` down and raises `stopFlag` when it
// runs out.
int NextRow(const MotionTable& table, int row, int& repeats, bool& stopFlag);

class MotionPlayer {
 public:
  // The window's Motion: takes a pose line and a mode; with mode 1 it returns once no motion runs.
  using MotionEntry = std::function<std::string(std::string& line, std::int16_t mode)>;
  // HScroll2's value at the moment it is asked: how often a loop repeats.
  using RepeatCount = std::function<int()>;

  // Index of MotionFile that a window drop uses.
  static constexpr int kWindowEntry = 2;

  MotionPlayer(ToolkitServices& toolkit, const TextFiles& files, const ChannelTable& table,
               MotionEntry motion, RepeatCount repeatCount);

  // Files dropped on motion button `b` (0 or 1): one file is registered, several are played in
  // turn and the last one stays registered.
  void RunBtn_OLEDragDrop(int b, const std::vector<std::string>& paths);
  // Files dropped on the window: each is played at once; a stop skips the rest.
  void Form_OLEDragDrop(const std::vector<std::string>& paths);
  // Play the file registered in MotionFile entry `k` (0 to 2).
  void RunBtn_Click(int k);
  // Request the stop exit of the playback.
  void StopBtn_Click();
  // Plays a table that is not a file (the motion editor's rows) from row `first`, as a click on
  // a motion button plays a file; nothing while a motion runs.
  void PlayTable(const MotionTable& table, int first);
  // A playback is under way.
  bool Playing() const { return playing_; }
  // The row whose motion runs now (or has just ended), -1 while no playback is under way.
  int PlayingRow() const { return playing_ ? row_ : -1; }
  // Rows begun by every playback so far: a row played again counts again, so a loop's passes
  // can be told apart.
  std::uint64_t RowsBegun() const { return rowsBegun_; }
  // The toolkit's clock when the row that plays now began.
  std::uint32_t RowBeganMs() const { return rowBeganMs_; }

  const std::array<std::string, 3>& MotionFile() const { return motionFile_; }
  bool StopFlag() const { return stopFlag_; }

 private:
  void Play(const MotionTable& table, int first = 0);

  ToolkitServices& toolkit_;
  const TextFiles& files_;
  const ChannelTable& table_;
  MotionEntry motion_;
  RepeatCount repeatCount_;
  std::array<std::string, 3> motionFile_;
  bool stopFlag_ = false;
  bool playing_ = false;
  int row_ = -1;
  std::uint64_t rowsBegun_ = 0;
  std::uint32_t rowBeganMs_ = 0;
};

}  // namespace marlu
