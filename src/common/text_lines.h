// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marlu {

// Split text into lines; a line ends at CR LF, at a lone CR or at a lone LF. A last line without an
// ending counts; an ending at the very end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text);

// The last `count` characters of UTF-8 text (whole code points; bytes that are not valid UTF-8
// count one each).
std::string_view LastChars(std::string_view text, std::size_t count);

// What a motion file's pose stands for a character that is not ASCII with, wherever it is read
// (the player, the editor, the checks), so that all of them read the same pose.
inline constexpr char kNotAscii = '?';

// UTF-8 text with one byte per character, for formats whose fields stand at character positions:
// ASCII characters as they are, every other character (and every byte that is not valid UTF-8)
// as `other`.
std::string OneBytePerChar(std::string_view text, char other);

}  // namespace marlu
