// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/motion_recorder.h"

#include "common/numtext.h"
#include "motions/motion_file.h"

namespace marlu {

int RecordedLogical(const ChannelTable& table, int n, int servo) {
  const int logical = table.LogicalFromServo(n, static_cast<std::int16_t>(servo)) & 0xFF;
  if ((table.ServoFromLogical(n, static_cast<std::int16_t>(logical)) & 0xFF) == servo) {
    return logical;
  }
  // LogicalFromServo gave the distance on the wrong side of the trim; count the other way round.
  const int trim = table.Trim[n];
  if (table.Reverse[n] != 0) return (255 + trim - servo) & 0xFF;
  return (servo - trim) & 0xFF;
}

std::string RecordedPose(const ChannelTable& table, std::string_view poseLine) {
  std::string pose = "@";
  // Written as the value Motion reads from the field, so any character there (a ",", a "!", a
  // carriage return) gives the same motion time and a row the reader takes whole.
  AppendHex2(pose, ReadHexField(poseLine, 1), true);
  for (int n = 1; n <= kChannels; ++n) {
    pose.push_back(ChannelLetter(n));
    const int target = ReadHexField(poseLine, static_cast<std::size_t>(3 * n + 1));
    AppendHex2(pose, RecordedLogical(table, n, target), true);
  }
  return pose;
}

void MotionRecorder::Start() {
  rows_.clear();
  recording_ = true;
  open_ = true;
}

void MotionRecorder::Record(std::string_view poseLine) {
  if (!recording_) return;
  rows_.push_back(RecordedPose(table_, poseLine));
  if (rows_.size() >= static_cast<std::size_t>(kMotionRows)) {
    recording_ = false;
    if (onFull) onFull();
  }
}

void MotionRecorder::Close() {
  rows_.clear();
  recording_ = false;
  open_ = false;
}

std::string MotionRecorder::FileText() const {
  std::string text;
  text.reserve(rows_.size() * 84);
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    text += rows_[r];
    text += r + 1 < rows_.size() ? ",+01!00\r\n" : ",+00!00\r\n";
  }
  return text;
}

}  // namespace marlu
