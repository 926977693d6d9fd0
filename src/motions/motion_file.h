// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Motion files: pose lines with a step to the next row and a stop exit, read into a table of 256
// rows; and the conversion of a row's logical positions into the servo positions of a pose line.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "robot/channel_table.h"

namespace marlu {

inline constexpr int kMotionRows = 256;
// A motion file holds 256 rows of some 84 bytes, and perhaps notes after them; a file past this is
// none, and is not read.
inline constexpr std::size_t kMotionFileMaxBytes = 1 << 20;

// One row of a motion file. An empty pose marks an empty row.
struct MotionRow {
  std::string pose;       // "@", motion time, then letter and two hex digits per channel
  std::int16_t step = 0;  // next row relative to this one; 0 ends the playback
  std::int16_t stop = 0;  // row taken once a stop has been requested; 0 for none
};

using MotionTable = std::array<MotionRow, kMotionRows>;

// Rows from the top of `text`. Lines end at CR LF, a lone CR or a lone LF. Reading ends at the end
// of the text, at the first line that does not begin with "@" or does not hold exactly one ",",
// or after 256 rows.
MotionTable ReadMotionTable(std::string_view text);

// The pose command line for a row's pose text: the first three characters as they are, then for
// every complete three-character group after them (at most 24) the channel letter and the servo
// position of the group's logical position, in upper-case hex. Positions count characters, not
// bytes; the line is ASCII, so a character outside ASCII among the first three becomes "?".
std::string ConvMotionLine(const ChannelTable& table, std::string_view pose);

}  // namespace marlu
