// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The link's bytes made readable on one line, for the transcript and the monitor.

#include <string>
#include <string_view>

namespace marlu {

// "\r", "\n", "\\" for a backslash, and "\xNN" (upper-case hex) for every other byte outside
// printable ASCII, so the text stays on one line and reads back to exactly the bytes it shows.
std::string VisibleBytes(std::string_view bytes);

}  // namespace marlu
