// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every device of the link takes in while nobody receives, like a serial driver's input
// queue; the rest waits on the other side (in the cable, the terminal, the socket). The pump drops
// every queue of 256 bytes or more anyway, so a fast peer cannot make the program grow.

#include <cstdint>

namespace marlu {

inline constexpr std::int64_t kInputQueueBytes = 4096;

}  // namespace marlu
