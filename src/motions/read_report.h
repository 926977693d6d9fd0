// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the player's reader leaves out of a file, said where: the line at which reading stopped
// and why, and how many lines after it would have been rows.

#include <string>
#include <string_view>

namespace marlu {

struct MotionReadReport {
  enum class Stop {
    End,        // every line was read
    NotMotion,  // a line that does not begin with "@" or does not hold exactly one ","
    Full,       // 256 rows were read and more lines follow
  };
  int rows = 0;
  Stop stop = Stop::End;
  // The line (counted from 1) where reading stopped; 0 when it read to the end.
  int line = 0;
  // Lines from there on, and of them the ones that look like motion lines.
  int linesLeft = 0;
  int motionLinesLeft = 0;
};

MotionReadReport ReportMotionRead(std::string_view text);

// The report as a sentence for the status bar (Japanese); empty when the whole file was read.
std::string DescribeMotionRead(const MotionReadReport& report);

}  // namespace marlu
