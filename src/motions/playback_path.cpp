// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/playback_path.h"

#include <algorithm>

#include "common/numtext.h"
#include "motions/player_walk.h"
#include "robot/motion_control.h"

namespace marlu {

std::vector<PathStep> PlaybackPath(const MotionTable& table, int first, int repeats, int maxSteps) {
  std::vector<PathStep> path;
  // The player's own way through the rows, with the motions' times added up.
  bool stopFlag = false;
  std::int64_t t = 0;
  WalkPlayerPath(table, first, repeats, stopFlag, [&](int row) {
    if (static_cast<int>(path.size()) >= maxSteps) return false;
    const std::int32_t ms = PlayedMotionMs(table[static_cast<std::size_t>(row)].pose);
    path.push_back({row, t, t + ms});
    t += ms;
    return true;
  });
  return path;
}

std::vector<RowMotion> RowMotions(const MotionTable& table, int rows, const ChannelTable& channels,
                                  const ChannelTable::Column& home) {
  std::vector<RowMotion> motions;
  motions.reserve(static_cast<std::size_t>(std::max(rows, 0)));
  ChannelTable::Column at = home;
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
