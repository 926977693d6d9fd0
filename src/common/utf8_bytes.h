// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a single byte of UTF-8 says about itself.

namespace marlu {

// A byte that carries on a code point begun before it (10xxxxxx).
inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace marlu
