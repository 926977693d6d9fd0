// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Framing of the serial text: lines end at a line feed, nothing else.

#include <string>
#include <string_view>
#include <vector>

namespace marlu {

// Most characters an unfinished line keeps; what a peer sends beyond that before its line feed is
// dropped, so a peer that never sends a line feed cannot grow the buffer without bound.
inline constexpr std::size_t kMaxUnfinishedLine = 4096;

// Append received text to the buffer, keeping at most kMaxUnfinishedLine characters of any line.
void AppendReceived(std::string& buffer, std::string_view text);

// Cut the buffer at every line feed: the complete lines come back in order, without their line
// feeds (a carriage return before one stays); the buffer keeps the text after the last line feed.
std::vector<std::string> CutLines(std::string& buffer);

}  // namespace marlu
