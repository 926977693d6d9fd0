// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The channel table a fuzz input starts with: bytes 0-2 are the reversed channels (bit n-1 for
// channel n), byte 3 seeds the trims. Trims run from none through the usual few units to the
// whole 16-bit range, where the conversions wrap.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "robot/channel_table.h"

namespace marlu::fuzz {

inline std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A quarter of the channels without trim, a quarter small, a quarter a few hundred, a quarter
// anything.
inline ChannelTable MakeTable(std::uint32_t reverseMask, std::uint8_t seed) {
  ChannelTable t;
  for (int n = 1; n <= kChannels; ++n) {
    t.Reverse[n] = (reverseMask >> (n - 1)) & 1 ? std::int16_t{-1} : std::int16_t{0};
    std::uint64_t x = SplitMix(seed * 64u + static_cast<unsigned>(n));
    int trim = 0;
    switch (x & 3) {
      case 0:
        trim = 0;
        break;
      case 1:
        trim = static_cast<int>((x >> 8) % 17) - 8;
        break;
      case 2:
        trim = static_cast<int>((x >> 8) % 601) - 300;
        break;
      default:
        trim = static_cast<std::int16_t>(static_cast<std::uint16_t>(x >> 8));
        break;
    }
    t.Trim[n] = static_cast<std::int16_t>(trim);
  }
  return t;
}

// The table from the input's first four bytes (missing ones read as 0); `rest` is the input after
// them.
inline ChannelTable TableFromHead(const std::uint8_t* data, std::size_t size,
                                  std::string_view& rest) {
  std::uint8_t head[4] = {};
  const std::size_t skip = std::min<std::size_t>(size, 4);
  std::copy(data, data + skip, head);
  rest = AsText(data + skip, size - skip);
  return MakeTable(head[0] | (head[1] << 8) | (static_cast<std::uint32_t>(head[2]) << 16), head[3]);
}

}  // namespace marlu::fuzz
