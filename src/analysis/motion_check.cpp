// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/motion_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "common/numtext.h"
#include "link/motion_player.h"
#include "robot/motion_control.h"

namespace marlu {
namespace {

// 180/255: a channel 255 units from home stands at 180 degrees.
constexpr double kDegreesPerUnit = 180.0 / 255.0;

// One finding per kind and channel or pair.
using FindingKey = std::tuple<int, int, int>;
FindingKey KeyOf(const Finding& f) {
  switch (f.kind) {
    case FindingKind::Collision:
      return {static_cast<int>(f.kind), f.boxes.at(0), f.boxes.at(1)};
    case FindingKind::Speed:
    case FindingKind::Range:
      return {static_cast<int>(f.kind), f.channel, 0};
    default:
      return {static_cast<int>(f.kind), 0, 0};
  }
}

// Whether `f` is worse than `kept`, of the same kind and channel or pair.
bool Worse(const Finding& f, const Finding& kept) {
  switch (f.kind) {
    case FindingKind::Balance:
      return f.margin < kept.margin;
    case FindingKind::Collision:
      return f.depth > kept.depth;
    case FindingKind::Speed:
      return f.degPerS > kept.degPerS;
    case FindingKind::Range:
      return std::abs(f.angleDeg - f.limit) > std::abs(kept.angleDeg - kept.limit);
    case FindingKind::Support:
      return false;
  }
  return false;
}

// Keeps the worse of two findings of one key; support findings gather every box named.
void MergeInto(Finding& kept, const Finding& f) {
  if (f.kind == FindingKind::Support) {
    std::vector<int>& boxes = kept.boxes;
    boxes.insert(boxes.end(), f.boxes.begin(), f.boxes.end());
    std::sort(boxes.begin(), boxes.end());
    boxes.erase(std::unique(boxes.begin(), boxes.end()), boxes.end());
  } else if (Worse(f, kept)) {
    kept = f;
  }
}

void Merge(std::map<FindingKey, Finding>& kept, const Finding& f) {
  auto [it, fresh] = kept.try_emplace(KeyOf(f), f);
  if (!fresh) MergeInto(it->second, f);
}

ChannelPositions TargetsOf(std::string_view poseLine) {
  ChannelPositions target{};
  for (int n = 1; n <= kChannels; ++n) {
    target[static_cast<std::size_t>(n)] =
        static_cast<std::int16_t>(ReadHexField(poseLine, static_cast<std::size_t>(3 * n + 1)));
  }
  return target;
}

}  // namespace

std::vector<std::int32_t> FrameTimes(std::int32_t motionTimeMs, double frameHz) {
  motionTimeMs = std::max<std::int32_t>(motionTimeMs, 1);
  std::vector<std::int32_t> times;
  if (!(frameHz > 0) || !std::isfinite(frameHz)) return {motionTimeMs};
  const double step = 1000.0 / frameHz;
  for (std::int64_t k = 1;; ++k) {
    const double t = std::nearbyint(static_cast<double>(k) * step);
    const std::int32_t ms = t >= motionTimeMs ? motionTimeMs : static_cast<std::int32_t>(t);
    // A rate above 1 kHz would round some frames onto the one before; those add nothing.
    if (times.empty() || ms != times.back()) times.push_back(ms);
    if (ms == motionTimeMs) break;
  }
  return times;
}

ChannelPositions PositionsAt(const ChannelPositions& start, const ChannelPositions& target,
                             std::int32_t motionTimeMs, std::int32_t elapsedMs) {
  ChannelPositions at = start;
  for (int n = 1; n <= kChannels; ++n) {
    const auto i = static_cast<std::size_t>(n);
    const double step = static_cast<double>(target[i] - start[i]) / motionTimeMs;
    at[i] = ToInt16(step * elapsedMs + start[i]);
  }
  return at;
}

MotionAnalysis AnalyseMotion(const PostureModel& model, const ChannelPositions& start,
                             const ChannelPositions& target, std::int32_t motionTimeMs,
                             double frameHz) {
  const RobotDescription& d = model.Description();
  motionTimeMs = std::max<std::int32_t>(motionTimeMs, 1);
  std::map<FindingKey, Finding> kept;
  MotionAnalysis result;
  result.minMargin = INFINITY;
  // A slow motion moves no servo between many of its frames; such a frame is the one before.
  ChannelPositions last{};
  FrameAnalysis frame;
  bool analysed = false;
  for (std::int32_t ms : FrameTimes(motionTimeMs, frameHz)) {
    const ChannelPositions at = PositionsAt(start, target, motionTimeMs, ms);
    if (!analysed || at != last) {
      frame = AnalyseFrame(model, PlaceFigure(model.Neutral(), at));
      last = at;
      analysed = true;
    }
    ++result.frames;
    const Balance& b = frame.balance;
    result.minMargin = std::min(result.minMargin, b.margin);
    if (b.verdict != Verdict::Stable) {
      Finding f;
      f.kind = FindingKind::Balance;
      f.atMs = ms;
      f.margin = b.margin;
      f.leanDeg = b.leanDeg;
      f.verdict = b.verdict;
      f.boxes = b.touching;
      Merge(kept, f);
    }
    if (!frame.support.empty()) {
      Finding f;
      f.kind = FindingKind::Support;
      f.atMs = ms;
      f.boxes = frame.support;
      Merge(kept, f);
    }
    for (const BoxCollision& c : frame.collisions) {
      Finding f;
      f.kind = FindingKind::Collision;
      f.atMs = ms;
      f.boxes = {c.a, c.b};
      f.depth = c.depth;
      Merge(kept, f);
    }
  }
  for (int n = 1; n <= kChannels; ++n) {
    const auto i = static_cast<std::size_t>(n);
    // Each channel turns at a constant rate over the whole motion.
    const double degPerS = std::abs(target[i] - start[i]) * kDegreesPerUnit * 1000.0 / motionTimeMs;
    const double rated = d.RatedDegPerS(n);
    if (degPerS > rated) {
      Finding f;
      f.kind = FindingKind::Speed;
      f.channel = n;
      f.degPerS = degPerS;
      f.limit = rated;
      Merge(kept, f);
    }
    if (const std::optional<AngleLimit>& limit = d.limit[i]) {
      const double angle = (target[i] - model.Neutral()[i]) * kDegreesPerUnit;
      if (angle < limit->minDeg || angle > limit->maxDeg) {
        Finding f;
        f.kind = FindingKind::Range;
        f.atMs = motionTimeMs;
        f.channel = n;
        f.angleDeg = angle;
        f.limit = angle < limit->minDeg ? limit->minDeg : limit->maxDeg;
        Merge(kept, f);
      }
    }
  }
  for (auto& [key, f] : kept) result.findings.push_back(std::move(f));
  return result;
}

MotionAnalysis AnalysePoseLine(const PostureModel& model, const ChannelPositions& current,
                               std::string_view poseLine, double frameHz) {
  return AnalyseMotion(model, current, TargetsOf(poseLine), MotionTimeMsOf(poseLine), frameHz);
}

FileCheck CheckMotionTable(const PostureModel& model, const ChannelTable& table,
                           const MotionTable& motions, int repeats, double frameHz) {
  FileCheck result;
  result.minMargin = INFINITY;
  std::map<std::pair<int, FindingKey>, RowFinding> kept;

  // Where a path stands just before a row plays.
  struct State {
    int row = 0;
    int repeats = 1;
    bool stopFlag = false;
    int previous = -1;  // the row played before, which left the robot in its pose
    ChannelPositions positions{};
    std::int64_t ms = 0;
  };
  // Rows with a stop target, as the playback without a stop first reached them.
  std::map<int, State> stopRows;

  // Plays from `state` to the end; with `stopAt`, the stop is pressed while that row plays.
  auto play = [&](State s, int stopAt, bool record) {
    std::set<std::tuple<int, int, bool, int>> seen;
    bool stopped = false;
    while (s.row >= 0 && s.row < kMotionRows) {
      const MotionRow& row = motions[static_cast<std::size_t>(s.row)];
      if (row.pose.empty()) break;
      // A state met before repeats from here on: a loop without an exit ends the check.
      if (!seen.emplace(s.row, s.repeats, s.stopFlag, s.previous).second) break;
      if (record && row.stop != 0 && !stopRows.contains(s.row)) stopRows.emplace(s.row, s);
      const std::string line = ConvMotionLine(table, row.pose);
      const MotionAnalysis m = AnalysePoseLine(model, s.positions, line, frameHz);
      for (const Finding& f : m.findings) {
        Finding at = f;
        at.atMs = static_cast<std::int32_t>(std::min<std::int64_t>(s.ms + f.atMs, INT32_MAX));
        auto [it, fresh] = kept.try_emplace({s.row, KeyOf(at)}, RowFinding{s.row, at});
        if (!fresh) MergeInto(it->second.finding, at);
      }
      result.frames += m.frames;
      result.minMargin = std::min(result.minMargin, m.minMargin);
      s.ms += MotionTimeMsOf(line);
      s.positions = TargetsOf(line);
      if (s.row == stopAt && !stopped) {
        s.stopFlag = true;
        stopped = true;
      }
      s.previous = s.row;
      s.row = NextRow(motions, s.row, s.repeats, s.stopFlag);
    }
    return s.ms;
  };

  State home;
  home.repeats = std::max(repeats, 1);
  for (int n = 1; n <= kChannels; ++n) {
    home.positions[static_cast<std::size_t>(n)] =
        static_cast<std::int16_t>(table.NeutralPos[static_cast<std::size_t>(n)] & 0xFF);
  }
  result.durationMs = play(home, -1, true);
  for (const auto& [row, state] : stopRows) play(state, row, false);
  if (!std::isfinite(result.minMargin)) result.minMargin = 0;
  for (auto& [key, f] : kept) result.findings.push_back(std::move(f));
  return result;
}

}  // namespace marlu
