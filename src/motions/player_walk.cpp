// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/player_walk.h"

#include <string>

#include "common/text_lines.h"
#include "robot/motion_control.h"

namespace marlu {
namespace {

// The shortest pose text with one complete channel group after "@" and the motion time.
constexpr std::size_t kShortestMovingPose = 6;

}  // namespace

bool PoseMoves(std::string_view pose) {
  return OneBytePerChar(pose, kNotAscii).size() >= kShortestMovingPose;
}

std::int32_t PlayedMotionMs(std::string_view pose) {
  // ConvMotionLine keeps the first three characters, the time field among them, as they are.
  const std::string one = OneBytePerChar(pose, kNotAscii);
  return one.size() < kShortestMovingPose ? 0 : MotionTimeMsOf(one);
}

}  // namespace marlu
