// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the motion editor's cells take: a value typed or pasted into one column of a row, read as
// the editor reads it, and the grid of values that a paste carries. The reasons a value is refused
// are the editor's own texts (Japanese, UTF-8).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "motions/motion_document.h"
#include "motions/paste_links.h"

namespace marlu {

// A column of a row that takes a value.
struct CellColumn {
  enum class Kind : std::uint8_t { Time, Position, Step, Stop };
  Kind kind = Kind::Time;
  int channel = 0;  // 1 to 24 for a position
};

// `text` without the blanks around it: white space of any script, as a cell trims what is typed.
std::string_view TrimCellText(std::string_view text);

// A whole number as a cell reads it: blanks around it, a sign, in base 16 an "0x" after the sign,
// then digits and nothing else. Absent when the text is not one or does not fit an int.
std::optional<int> ReadCellNumber(std::string_view text, int base);

// A hexadecimal number of 1 to `digits` characters once trimmed; -1 when it is not one or is
// below 0.
int ReadHexCell(std::string_view text, int digits);

// Row r of `doc` as `row` with `text` put into `column`; false, with the reason in `why`, when it
// does not fit there. A row that only asked (too short to move the robot) becomes a pose, from
// `home`, when it is given a time or a position.
bool PutCell(const MotionDocument& doc, int r, CellColumn column, std::string_view text,
             const std::array<std::uint8_t, kChannels>& home, EditRow& row, std::string& why);

// A paste's text as lines of tab-separated values, cut at CR LF, CR or LF; line ends at its very
// end make no empty lines.
using PasteGrid = std::vector<std::vector<std::string>>;
PasteGrid ReadPasteGrid(std::string_view text);

// The steps and stop targets in `grid` (at `stepAt` and `stopAt` of each line, counted from the
// grid's left; a line too short for one, or a value that is no number, has none) re-aimed with
// RemapPastedLinks for rows landing at `at`, written back in place as canonical text. Returns the
// links that were led out of the pasted rows.
std::vector<ReaimedLink> ReaimPasteGrid(PasteGrid& grid, int stepAt, int stopAt,
                                        const PasteOrigin& origin, int at, int rows, bool inserted);

}  // namespace marlu
