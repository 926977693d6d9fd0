// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pose lines for the tests and the link tools: every channel at the same position, the reply of a
// robot that stands there, and what a reply must look like.

#include <cstddef>
#include <string>

#include "common/numtext.h"
#include "robot/channel_table.h"

namespace marlu::testing {

// The length of every status reply.
inline constexpr std::size_t kReply = 81;

// "@" + the motion-time digits + the 24 channels' letters and `value` in upper-case hex + `tail`.
inline std::string UniformPoseLine(const char* time, int value, const std::string& tail = "") {
  std::string line = std::string("@") + time;
  for (int n = 1; n <= kChannels; ++n) {
    line.push_back(ChannelLetter(n));
    AppendHex2(line, value, true);
  }
  return line + tail;
}

// A pose file's row, as the window saves a pose: every channel at `value`, 30 frames, no speed or
// pause, "@30A80...X80,+00!00" CR LF.
inline std::string PoseFileRow(int value) { return UniformPoseLine("30", value, ",+00!00\r\n"); }

// Channel 7 at 0xD8, the rest at 0x80: with the sample DEF.INI (every neutral position 0x80, none
// reversed) the +x upper arm swings deep into the waist and the torso.
inline std::string ArmIntoWaist(const char* time) {
  std::string pose = UniformPoseLine(time, 0x80);
  pose.replace(3 * 7 + 1, 2, "D8");
  return pose;
}

// A motion file of rows 0 to 2 (32 ms each) that never ends by itself: row 2 steps back to row 1
// and no row has a stop target, so neither the repeat count nor the stop button ends it.
inline std::string EndlessMotionFile() {
  return UniformPoseLine("02", 0x40, ",+01!00\r\n") + UniformPoseLine("02", 0xC0, ",+01!00\r\n") +
         UniformPoseLine("02", 0x60, ",-01!00\r\n");
}

// The status reply of a standing robot whose channels all stand at `value`.
inline std::string Standing(int value) {
  std::string reply;
  for (int n = 1; n <= kChannels; ++n) {
    reply.push_back(ChannelLetter(n));
    AppendHex2(reply, value, false);
  }
  return reply + "#808080\r\n";
}

// 24 channels in order, all letters upper case (standing) or all lower case (moving), two
// lower-case hexadecimal digits each, then "#808080" CR LF.
inline bool WellFormed(const std::string& reply) {
  if (reply.size() != kReply || reply.substr(72) != "#808080\r\n") return false;
  const bool moving = reply[0] >= 'a';
  for (int n = 0; n < 24; ++n) {
    if (reply[3 * n] != (moving ? 'a' : 'A') + n) return false;
    for (int k = 1; k <= 2; ++k) {
      const char c = reply[3 * n + k];
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
  }
  return true;
}

// A whole reply that shows the robot standing (upper-case letters) or moving (lower case).
inline bool IsStanding(const std::string& reply) {
  return reply.size() == kReply && reply[0] == 'A';
}
inline bool IsMoving(const std::string& reply) { return reply.size() == kReply && reply[0] == 'a'; }

}  // namespace marlu::testing
