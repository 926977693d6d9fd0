// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/read_report.h"

#include <algorithm>
#include <vector>

#include "common/text_lines.h"
#include "motions/motion_file.h"

namespace marlu {
namespace {

// As ReadMotionTable takes a line.
bool IsMotionLine(std::string_view line) {
  // The commas are counted across the whole line, so "@1,2,3" holds two and is refused; an empty
  // line is refused before its first character is read.
  return !line.empty() && line.front() == '@' && std::count(line.begin(), line.end(), ',') == 1;
}

}  // namespace

MotionReadReport ReportMotionRead(std::string_view text) {
  MotionReadReport report;
  std::vector<std::string_view> lines = SplitLines(text);
  // A last line end leaves an empty line behind it that is no line of the file.
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  const int count = static_cast<int>(lines.size());
  int r = 0;
  while (r < count && r < kMotionRows && IsMotionLine(lines[static_cast<std::size_t>(r)])) ++r;
  report.rows = r;
  if (r == count) return report;
  // With kMotionRows rows read and lines still left, Full is reported even when the next line
  // would not have been a motion line either.
  report.stop = r == kMotionRows ? MotionReadReport::Stop::Full : MotionReadReport::Stop::NotMotion;
  report.line = r + 1;
  report.linesLeft = count - r;
  for (int i = r; i < count; ++i) {
    if (IsMotionLine(lines[static_cast<std::size_t>(i)])) ++report.motionLinesLeft;
  }
  return report;
}

std::string DescribeMotionRead(const MotionReadReport& report) {
  using Stop = MotionReadReport::Stop;
  const std::string line = std::to_string(report.line);
  switch (report.stop) {
    case Stop::End:
      return {};
    case Stop::Full:
      return "256 行を読み込みました。" + line + " 行目からの " + std::to_string(report.linesLeft) +
             " 行は読み込まれず、再生されません（256行まで。保存しても後ろに残ります）。";
    case Stop::NotMotion:
      if (report.rows == 0) {
        return "モーション行がありません：1 行目が「@」で始まり「,」を1つ持つ行ではありません。"
               "再生しても何も動きません。";
      }
      // Only non-motion lines come after the rows read, so nothing that would have played is lost
      // and nothing is said.
      if (report.motionLinesLeft == 0) return {};
      return std::to_string(report.rows) + " 行を読み込みました。" + line +
             " 行目がモーション行でないので、その後のモーション行 " +
             std::to_string(report.motionLinesLeft) +
             " 行は読み込まれず、再生もされません（保存しても後ろに残ります）。";
  }
  return {};
}

}  // namespace marlu
