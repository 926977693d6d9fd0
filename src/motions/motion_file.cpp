// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/motion_file.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "common/numtext.h"
#include "common/text_lines.h"

namespace marlu {
namespace {

MotionRow ReadRow(std::string_view line, std::size_t comma) {
  MotionRow row;
  row.pose = std::string(line.substr(0, comma));
  std::string_view rest = line.substr(comma + 1);
  std::size_t bang = rest.find('!');
  // A step is a plain decimal: "+1E1" steps one row, not ten.
  row.step = ToInt16(ReadDecimal(rest.substr(0, bang), Exponent::NotRead));
  if (bang != std::string_view::npos) {
    std::string_view target = rest.substr(bang + 1);
    target = target.substr(0, target.find('!'));
    std::int64_t stop =
        std::min<std::int64_t>(ReadHex(target), std::numeric_limits<std::int16_t>::max());
    row.stop = static_cast<std::int16_t>(stop);
  }
  return row;
}

}  // namespace

MotionTable ReadMotionTable(std::string_view text) {
  MotionTable table;
  // A lone LF ends a line as well as CR LF and a lone CR, so files saved by editors that write LF
  // line ends play too.
  std::vector<std::string_view> lines = SplitLines(text);
  std::size_t count = std::min<std::size_t>(lines.size(), kMotionRows);
  for (std::size_t r = 0; r < count; ++r) {
    std::string_view line = lines[r];
    if (line.empty() || line.front() != '@') break;
    if (std::count(line.begin(), line.end(), ',') != 1) break;
    table[r] = ReadRow(line, line.find(','));
  }
  return table;
}

std::string ConvMotionLine(const ChannelTable& table, std::string_view text) {
  // Fields stand at character positions, and a file's text may hold any character (a full-width
  // channel letter, say). One byte per character keeps them in place; a character outside ASCII
  // is never a digit or a blank, so the stand-in reads the same, and Motion, which counts bytes,
  // finds the time and the fields where they belong.
  const std::string pose = OneBytePerChar(text, kNotAscii);
  std::string line(pose.substr(0, 3));
  int k = std::clamp(static_cast<int>(pose.size() / 3) - 1, 0, kChannels);
  line.reserve(3 + 3 * static_cast<std::size_t>(k));
  for (int n = 1; n <= k; ++n) {
    int v = ReadHexField(pose, static_cast<std::size_t>(3 * n + 1));
    line.push_back(ChannelLetter(n));
    AppendHex2(line, table.ServoFromLogical(n, static_cast<std::int16_t>(v)), true);
  }
  return line;
}

}  // namespace marlu
