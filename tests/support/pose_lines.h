#pragma once
// Pose lines for the tests: every channel at the same position.

#include <string>

#include "common/numtext.h"
#include "robot/channel_table.h"

namespace marlu::testing {

// "@" + the motion-time digits + the 24 channels' letters and `value` in upper-case hex + `tail`.
inline std::string UniformPoseLine(const char* time, int value, const std::string& tail = "") {
  std::string line = std::string("@") + time;
  for (int n = 1; n <= kChannels; ++n) {
    line.push_back(ChannelLetter(n));
    AppendHex2(line, value, true);
  }
  return line + tail;
}

}  // namespace marlu::testing
