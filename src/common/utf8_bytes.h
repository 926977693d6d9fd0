// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a single byte of UTF-8 says about itself, and the code point a whole sequence stands for.

#include <cstddef>
#include <string_view>

namespace marlu {

// A byte that carries on a code point begun before it (10xxxxxx).
inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point of `sequence`, one whole UTF-8 sequence of 1 to 4 bytes as its lead byte says
// (checked by the caller).
inline char32_t CodePointOf(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead;
  char32_t c = lead & (0x7F >> sequence.size());
  for (std::size_t k = 1; k < sequence.size(); ++k) {
    c = (c << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
  }
  return c;
}

}  // namespace marlu
