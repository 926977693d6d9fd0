// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What of a motion file the player never plays, or plays other than it reads: lines after the one
// that ends the reading, rows past the table's 256, fields that read as something else than
// written, steps and stop targets that point outside the file. Findings of kind `file`.

#include <string_view>
#include <vector>

#include "analysis/motion_check.h"
#include "motions/motion_file.h"

namespace marlu {

// The file findings of `text`, whose rows `motions` holds (as ReadMotionTable read them), in the
// order of their lines.
std::vector<RowFinding> ReadingFindings(std::string_view text, const MotionTable& motions);

// Rows read into `motions`: up to the first empty one.
int RowsRead(const MotionTable& motions);

}  // namespace marlu
