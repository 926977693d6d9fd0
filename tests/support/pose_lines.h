#pragma once
// Pose lines for the tests and the link tools: every channel at the same position, and the reply
// of a robot that stands there.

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

// The status reply of a standing robot whose channels all stand at `value`.
inline std::string Standing(int value) {
  std::string reply;
  for (int n = 1; n <= kChannels; ++n) {
    reply.push_back(ChannelLetter(n));
    AppendHex2(reply, value, false);
  }
  return reply + "#808080\r\n";
}

}  // namespace marlu::testing
