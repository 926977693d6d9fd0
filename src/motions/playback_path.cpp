// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/playback_path.h"

#include <algorithm>

#include "common/numtext.h"
#include "common/text_lines.h"
#include "link/motion_player.h"
#include "robot/motion_control.h"

namespace marlu {

std::vector<PathStep> PlaybackPath(const MotionTable& table, int first, int repeats, int maxSteps) {
  std::vector<PathStep> path;
  // The player's own rule for the next row, with the motions' times added up.
  bool stopFlag = false;
  int row = first;
  repeats = std::max(repeats, 1);
  std::int64_t t = 0;
  while (row >= 0 && row < kMotionRows && static_cast<int>(path.size()) < maxSteps) {
    const MotionRow& current = table[static_cast<std::size_t>(row)];
    if (current.pose.empty()) break;
    // A pose too short for a line only gets an answer: no motion, no time.
    const std::string pose = OneBytePerChar(current.pose, '?');
    const std::int32_t ms = pose.size() < 6 ? 0 : MotionTimeMsOf(pose);
    path.push_back({row, t, t + ms});
    t += ms;
    row = NextRow(table, row, repeats, stopFlag);
  }
  return path;
}

std::vector<RowMotion> RowMotions(const MotionTable& table, int rows, const ChannelTable& channels,
                                  const std::array<std::int16_t, kChannels + 1>& home) {
  std::vector<RowMotion> motions;
  motions.reserve(static_cast<std::size_t>(std::max(rows, 0)));
  std::array<std::int16_t, kChannels + 1> at = home;
  for (int r = 0; r < rows && r < kMotionRows; ++r) {
    RowMotion m;
    m.from = at;
    const std::string line = ConvMotionLine(channels, table[static_cast<std::size_t>(r)].pose);
    if (FateOf(line, false) != LineFate::Accepted) {
      m.to = at;
      m.moves = false;
    } else {
      // As the frame loop reads the line, padded by Motion.
      m.timeMs = MotionTimeMsOf(line);
      for (int n = 1; n <= kChannels; ++n) {
        m.to[static_cast<std::size_t>(n)] =
            static_cast<std::int16_t>(ReadHexField(line, static_cast<std::size_t>(3 * n + 1)));
      }
    }
    at = m.to;
    motions.push_back(m);
  }
  return motions;
}

}  // namespace marlu
