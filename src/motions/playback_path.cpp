// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/playback_path.h"

#include <algorithm>
#include <set>
#include <tuple>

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
  rows = std::clamp(rows, 0, kMotionRows);
  std::vector<RowMotion> motions;
  motions.reserve(static_cast<std::size_t>(rows));
  // Each row's own pose, reached from the row before in the file.
  ChannelTable::Column at = home;
  for (int r = 0; r < rows; ++r) {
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
        m.to[n] =
            static_cast<std::int16_t>(ReadHexField(line, static_cast<std::size_t>(3 * n + 1)));
      }
    }
    at = m.to;
    motions.push_back(m);
  }

  // Where each row can lead: its step, and its stop target once a stop is requested.
  auto filled = [&](int r) {
    return r >= 0 && r < rows && !table[static_cast<std::size_t>(r)].pose.empty();
  };
  std::vector<std::vector<int>> leadsFrom(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    const MotionRow& row = table[static_cast<std::size_t>(r)];
    RowMotion& m = motions[static_cast<std::size_t>(r)];
    if (row.pose.empty()) continue;
    if (row.step != 0) {
      const int to = r + row.step;
      if (filled(to)) {
        leadsFrom[static_cast<std::size_t>(to)].push_back(r);
      } else {
        m.stepOutside = true;
      }
    }
    if (row.stop != 0) {
      if (filled(row.stop)) {
        leadsFrom[static_cast<std::size_t>(row.stop)].push_back(r);
      } else {
        m.stopOutside = true;
      }
    }
  }
  // The rows the player can reach from row 0.
  std::vector<bool> reached(static_cast<std::size_t>(rows), false);
  std::vector<int> due;
  if (filled(0)) due.push_back(0);
  while (!due.empty()) {
    const int r = due.back();
    due.pop_back();
    if (reached[static_cast<std::size_t>(r)]) continue;
    reached[static_cast<std::size_t>(r)] = true;
    const MotionRow& row = table[static_cast<std::size_t>(r)];
    if (row.step != 0 && filled(r + row.step)) due.push_back(r + row.step);
    if (row.stop != 0 && filled(row.stop)) due.push_back(row.stop);
  }
  const std::vector<RowMotion> inFileOrder = motions;
  for (int r = 0; r < rows; ++r) {
    RowMotion& m = motions[static_cast<std::size_t>(r)];
    std::vector<int> from;
    for (int p : leadsFrom[static_cast<std::size_t>(r)]) {
      if (p >= 0 && reached[static_cast<std::size_t>(p)]) from.push_back(p);
    }
    std::sort(from.begin(), from.end());
    from.erase(std::unique(from.begin(), from.end()), from.end());
    const bool fromAbove = r == 0 || std::find(from.begin(), from.end(), r - 1) != from.end();
    if (!fromAbove && !from.empty()) {
      m.from = inFileOrder[static_cast<std::size_t>(from.front())].to;
      from.erase(from.begin());
    }
    for (int p : from) {
      if (p == r - 1) continue;
      const ChannelTable::Column& pose = inFileOrder[static_cast<std::size_t>(p)].to;
      if (pose != m.from &&
          std::find(m.alsoFrom.begin(), m.alsoFrom.end(), pose) == m.alsoFrom.end()) {
        m.alsoFrom.push_back(pose);
      }
    }
  }

  // A loop the player never leaves: its way from row 0, with one repeat and no stop pressed,
  // comes back to where it was.
  int row = 0, repeats = 1, previous = -1;
  bool stopFlag = false;
  std::set<std::tuple<int, bool, int>> seen;
  WalkPlayerPath(table, row, repeats, stopFlag, [&](int r) {
    if (r >= rows) return false;
    if (!seen.emplace(r, stopFlag, previous).second) {
      if (previous >= 0) motions[static_cast<std::size_t>(previous)].endlessLoop = true;
      return false;
    }
    previous = r;
    return true;
  });
  return motions;
}

}  // namespace marlu
