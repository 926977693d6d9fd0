// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The servo channel table: per-channel positions, direction and trim, channels 1 to 24 (index 0
// carries no channel).

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace marlu {

inline constexpr int kChannels = 24;

// Channel n is named by the letter with code 64 + n ("A" to "X"); 96 + n in lower case.
inline constexpr char ChannelLetter(int n, bool lower = false) {
  return static_cast<char>((lower ? 96 : 64) + n);
}

// Values by channel number, [1] to [kChannels]: indexed by the channel as the board and its files
// number it, so no arithmetic stands between a channel and its value. [0] carries no channel.
template <typename T>
struct ChannelArray : std::array<T, kChannels + 1> {
  using Base = std::array<T, kChannels + 1>;
  using Base::operator[];
  constexpr T& operator[](int channel) {
    assert(channel >= 0 && channel <= kChannels);
    return Base::operator[](static_cast<std::size_t>(channel));
  }
  constexpr const T& operator[](int channel) const {
    assert(channel >= 0 && channel <= kChannels);
    return Base::operator[](static_cast<std::size_t>(channel));
  }
};

struct ChannelTable {
  using Column = ChannelArray<std::int16_t>;
  Column NeutralPos{};
  Column CurrentPos{};
  Column TargetPos{};
  Column Reverse{};  // true = -1, false = 0
  Column Trim{};

  // |v - R| + Trim[n], R = 255 on a reversed channel, 0 otherwise; 16-bit arithmetic.
  std::int16_t ServoFromLogical(int n, std::int16_t v) const;
  // |s - Trim[n] - R|.
  std::int16_t LogicalFromServo(int n, std::int16_t s) const;
};

}  // namespace marlu
