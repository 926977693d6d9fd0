// SPDX-License-Identifier: GPL-3.0-or-later
#include "robot/channel_table.h"

#include <cstdlib>

namespace marlu {
namespace {

// The results are 16-bit like the table; intermediates are wider so nothing overflows on the way.
std::int16_t Wrap16(int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

}  // namespace

std::int16_t ChannelTable::ServoFromLogical(int n, std::int16_t v) const {
  int r = Reverse[n] != 0 ? 255 : 0;
  return Wrap16(std::abs(v - r) + Trim[n]);
}

std::int16_t ChannelTable::LogicalFromServo(int n, std::int16_t s) const {
  int r = Reverse[n] != 0 ? 255 : 0;
  return Wrap16(std::abs(s - Trim[n] - r));
}

}  // namespace marlu
