// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/motion_player.h"

#include <optional>
#include <utility>

#include "motions/player_walk.h"

namespace marlu {
namespace {

constexpr const char* kNoFileMessage = "ボタンにモーションファイルをドロップしてください。";

}  // namespace

int NextRow(const MotionTable& table, int row, int& repeats, bool& stopFlag) {
  if (row < 0 || row >= kMotionRows) return -1;
  const MotionRow& current = table[static_cast<std::size_t>(row)];
  if (current.pose.empty() || current.step == 0) return -1;
  // Wider than a row number needs, so row + step cannot overflow.
  int next = 0;
  if (current.stop != 0 && stopFlag) {
    next = current.stop;
  } else {
    if (current.step < 0) {
      if (repeats == 1) {
        stopFlag = true;
      } else {
        --repeats;
      }
    }
    next = row + current.step;
  }
  return next >= 0 && next < kMotionRows ? next : -1;
}

MotionPlayer::MotionPlayer(ToolkitServices& toolkit, const TextFiles& files,
                           const ChannelTable& table, MotionEntry motion, RepeatCount repeatCount)
    : toolkit_(toolkit),
      files_(files),
      table_(table),
      motion_(std::move(motion)),
      repeatCount_(std::move(repeatCount)) {}

void MotionPlayer::RunBtn_OLEDragDrop(int b, const std::vector<std::string>& paths) {
  if (toolkit_.RunTimerEnabled() || b < 0 || b > 1) return;
  for (const std::string& path : paths) {
    if (toolkit_.ShutdownRequested()) return;
    motionFile_[static_cast<std::size_t>(b)] = path;
    if (paths.size() > 1) RunBtn_Click(b);
  }
}

void MotionPlayer::Form_OLEDragDrop(const std::vector<std::string>& paths) {
  if (toolkit_.RunTimerEnabled()) return;
  for (const std::string& path : paths) {
    if (toolkit_.ShutdownRequested()) return;
    motionFile_[kWindowEntry] = path;
    RunBtn_Click(kWindowEntry);
    if (stopFlag_) return;
  }
}

void MotionPlayer::RunBtn_Click(int k) {
  if (toolkit_.RunTimerEnabled() || toolkit_.ShutdownRequested() || k < 0 || k > kWindowEntry) {
    return;
  }
  // A copy: a drop handled while this file plays may register another path in the same entry.
  const std::string path = motionFile_[static_cast<std::size_t>(k)];
  if (path.empty()) {
    toolkit_.ShowMessage(kNoFileMessage);
    return;
  }
  if (!files_.Exists(path)) return;
  // A file that exists but cannot be read is treated like a missing one: nothing plays.
  std::optional<std::string> text = files_.ReadText(path, kMotionFileMaxBytes);
  if (!text) return;
  Play(ReadMotionTable(*text));
}

void MotionPlayer::StopBtn_Click() { stopFlag_ = true; }

void MotionPlayer::PlayTable(const MotionTable& table, int first) {
  if (toolkit_.RunTimerEnabled() || toolkit_.ShutdownRequested() || playing_) return;
  Play(table, first);
}

void MotionPlayer::Play(const MotionTable& table, int first) {
  stopFlag_ = false;
  // Set while the rows play, and cleared however the loop ends.
  struct Playing {
    bool& flag;
    explicit Playing(bool& f) : flag(f) { flag = true; }
    ~Playing() { flag = false; }
  } playing(playing_);
  int row = first;
  // The scroll bar gives 1 to 9; the walk counts anything below 1 as 1.
  int repeats = repeatCount_();
  // A stop pressed while a row plays raises stopFlag_, which the walk reads on its way on.
  WalkPlayerPath(table, row, repeats, stopFlag_, [&](int r) {
    std::string line = ConvMotionLine(table_, table[static_cast<std::size_t>(r)].pose);
    row_ = r;
    ++rowsBegun_;
    rowBeganMs_ = toolkit_.NowMs();
    motion_(line, 1);
    // Closing the window must end even a loop that has no stop exit.
    return !toolkit_.ShutdownRequested();
  });
}

}  // namespace marlu
