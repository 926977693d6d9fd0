// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/motion_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "common/numtext.h"
#include "motions/motion_player.h"
#include "motions/player_walk.h"
#include "robot/kestan_m.h"
#include "robot/motion_control.h"

namespace marlu {
namespace {

// Servo units a pose may move between two analysed poses: about 2.8 degrees, less than the
// thinnest block turns through near the body.
constexpr int kSweepUnits = 4;

// One finding per kind and channel, pair, box or cause.
using FindingKey = std::tuple<int, int, int>;
FindingKey KeyOf(const Finding& f) {
  switch (f.kind) {
    case FindingKind::Collision:
      return {static_cast<int>(f.kind), f.boxes.at(0), f.boxes.at(1)};
    case FindingKind::Floor:
      return {static_cast<int>(f.kind), f.boxes.at(0), 0};
    case FindingKind::Speed:
    case FindingKind::Range:
      return {static_cast<int>(f.kind), f.channel, 0};
    case FindingKind::File: {
      // One per cause on a line.
      static constexpr std::string_view kCauses[] = {"unread",      "past_256", "short_pose",
                                                     "bad_field",   "bad_step", "step_outside",
                                                     "stop_outside"};
      const auto* at = std::find(std::begin(kCauses), std::end(kCauses), f.reason);
      return {static_cast<int>(f.kind), static_cast<int>(at - std::begin(kCauses)), 0};
    }
    default:
      return {static_cast<int>(f.kind), 0, 0};
  }
}

// Whether `f` is worse than `kept`, of the same kind and channel or pair.
bool Worse(const Finding& f, const Finding& kept) {
  switch (f.kind) {
    case FindingKind::Balance:
      if (f.verdict != kept.verdict) return f.verdict > kept.verdict;
      return f.verdict == Verdict::Tips ? f.rollDeg > kept.rollDeg : f.margin < kept.margin;
    case FindingKind::Collision:
    case FindingKind::Floor:
      return f.depth > kept.depth;
    case FindingKind::Lean:
      return f.leanDeg > kept.leanDeg;
    case FindingKind::Speed:
      return f.degPerS > kept.degPerS;
    case FindingKind::Range:
      return std::abs(f.angleDeg - f.limit) > std::abs(kept.angleDeg - kept.limit);
    case FindingKind::Support:
    case FindingKind::File:
    case FindingKind::Loop:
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

// The findings of one analysed pose.
void FrameFindings(const PostureModel& model, const FrameAnalysis& frame, std::int32_t ms,
                   std::map<FindingKey, Finding>& kept) {
  const Balance& b = frame.balance;
  if (b.verdict != Verdict::Stable) {
    Finding f;
    f.kind = FindingKind::Balance;
    f.atMs = ms;
    f.margin = b.margin;
    f.leanDeg = b.leanDeg;
    f.verdict = b.verdict;
    f.rollDeg = b.rollDeg;
    f.boxes = b.touching;
    f.restingOn = b.restingOn;
    Merge(kept, f);
  }
  for (const BelowFloor& below : b.belowFloor) {
    Finding f;
    f.kind = FindingKind::Floor;
    f.atMs = ms;
    f.boxes = {below.box};
    f.depth = below.depth;
    Merge(kept, f);
  }
  // A body that stands leaned; a tip or a fall says how far it rolled instead.
  const bool stands = b.verdict == Verdict::Stable || b.verdict == Verdict::Marginal;
  if (stands && b.leanDeg > model.Description().leanDeg) {
    Finding f;
    f.kind = FindingKind::Lean;
    f.atMs = ms;
    f.leanDeg = b.leanDeg;
    f.limit = model.Description().leanDeg;
    Merge(kept, f);
  }
  // What a fall lands on is part of the fall.
  if (!frame.support.empty() && b.verdict != Verdict::Falls) {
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

}  // namespace

ChannelPositions TargetsOf(std::string_view poseLine) {
  ChannelPositions target{};
  for (int n = 1; n <= kChannels; ++n) {
    target[n] =
        static_cast<std::int16_t>(ReadHexField(poseLine, static_cast<std::size_t>(3 * n + 1)));
  }
  return target;
}

Severity SeverityOf(const Finding& f) {
  switch (f.kind) {
    case FindingKind::Balance:
      return f.verdict == Verdict::Falls ? Severity::Error : Severity::Warning;
    case FindingKind::Lean:
    case FindingKind::Support:
      return Severity::Warning;
    default:
      return Severity::Error;
  }
}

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
                             double frameHz, Stance* stance) {
  const RobotDescription& d = model.Description();
  motionTimeMs = std::max<std::int32_t>(motionTimeMs, 1);
  std::map<FindingKey, Finding> kept;
  MotionAnalysis result;
  result.minMargin = INFINITY;
  Stance standing = stance ? *stance : Stance{};
  // What it stands on as the line begins is the floor that a foot swinging through the line must
  // clear; a foot that is down where the line ends steps, and the weight goes onto it.
  standing.planted = standing.resting;
  standing.swinging.clear();
  if (standing.known) {
    const Balance end = AnalyseBalance(model, PlaceFigure(model.Neutral(), target), standing);
    for (int box = 0; box < kFigureBoxes; ++box) {
      if (model.IsFoot(box) &&
          !std::binary_search(standing.planted.begin(), standing.planted.end(), box) &&
          !std::binary_search(end.restingOn.begin(), end.restingOn.end(), box)) {
        standing.swinging.push_back(box);
      }
    }
  }
  // A slow motion moves no servo between many of its frames; such a frame is the one before.
  ChannelPositions last = start;
  FrameAnalysis frame;
  bool analysed = false;
  auto analyse = [&](const ChannelPositions& at, std::int32_t ms) {
    if (!analysed || at != last) {
      frame = AnalyseFrame(model, PlaceFigure(model.Neutral(), at), standing);
      standing = frame.balance.after;
      last = at;
      analysed = true;
    }
    // A tip says how far it rolled; its margin is that of a face it did not stay on.
    if (frame.balance.verdict != Verdict::Tips) {
      result.minMargin = std::min(result.minMargin, frame.balance.margin);
    }
    FrameFindings(model, frame, ms, kept);
  };
  double before = 0;
  for (std::int32_t ms : FrameTimes(motionTimeMs, frameHz)) {
    const ChannelPositions at = PositionsAt(start, target, motionTimeMs, ms);
    // Poses in between where this frame turns a servo far from the pose before it.
    int widest = 0;
    for (int n = 1; n <= kChannels; ++n) {
      const auto i = static_cast<std::size_t>(n);
      widest = std::max(widest, std::abs(at[i] - last[i]));
    }
    const int steps = (widest + kSweepUnits - 1) / kSweepUnits;
    for (int k = 1; k < steps; ++k) {
      const double t = before + (ms - before) * k / steps;
      ChannelPositions between = start;
      for (int n = 1; n <= kChannels; ++n) {
        const auto i = static_cast<std::size_t>(n);
        const double step = static_cast<double>(target[i] - start[i]) / motionTimeMs;
        between[i] = ToInt16(step * t + start[i]);
      }
      analyse(between, static_cast<std::int32_t>(t));
    }
    analyse(at, ms);
    ++result.frames;
    before = ms;
  }
  standing.planted.clear();
  standing.swinging.clear();
  if (stance) *stance = standing;
  for (int n = 1; n <= kChannels; ++n) {
    const auto i = static_cast<std::size_t>(n);
    // Each channel turns at a constant rate over the whole motion.
    const double degPerS =
        std::abs(target[i] - start[i]) * KestanM::kDegreesPerUnit * 1000.0 / motionTimeMs;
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
      const double angle = (target[i] - model.Neutral()[i]) * KestanM::kDegreesPerUnit;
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
                               std::string_view poseLine, double frameHz, Stance* stance) {
  return AnalyseMotion(model, current, TargetsOf(poseLine), MotionTimeMsOf(poseLine), frameHz,
                       stance);
}

FileCheck CheckMotionTable(const PostureModel& model, const ChannelTable& table,
                           const MotionTable& motions, int repeats, double frameHz,
                           const ChannelPositions* start) {
  FileCheck result;
  result.minMargin = INFINITY;
  result.collisionsChecked = model.Collisions().Checked();
  std::map<std::pair<int, FindingKey>, RowFinding> kept;
  auto keep = [&](int row, const Finding& f) {
    auto [it, fresh] = kept.try_emplace({row, KeyOf(f)}, RowFinding{row, f, false, {}});
    if (!fresh) MergeInto(it->second.finding, f);
  };

  // Where a path stands just before a row plays.
  struct State {
    int row = 0;
    int repeats = 1;
    bool stopFlag = false;
    int previous = -1;  // the row played before, which left the robot in its pose
    ChannelPositions positions{};
    Stance stance;
    std::int64_t ms = 0;
  };
  // Rows with a stop target, as the playback without a stop first reached them.
  std::map<int, State> stopRows;

  // Plays from `s` to the end; with `stopAt`, the stop is pressed while that row plays.
  auto play = [&](State s, int stopAt, bool record) {
    std::set<std::tuple<int, int, bool, int>> seen;
    bool stopped = false;
    WalkPlayerPath(motions, s.row, s.repeats, s.stopFlag, [&](int row) {
      // A state met before repeats from here on: a loop without an exit never ends.
      if (!seen.emplace(row, s.repeats, s.stopFlag, s.previous).second) {
        Finding f;
        f.kind = FindingKind::Loop;
        f.atMs = static_cast<std::int32_t>(std::min<std::int64_t>(s.ms, INT32_MAX));
        f.reason = "never_ends";
        f.target = row;
        keep(std::max(s.previous, 0), f);
        return false;
      }
      const MotionRow& motion = motions[static_cast<std::size_t>(row)];
      if (record && motion.stop != 0 && !stopRows.contains(row)) {
        State here = s;
        here.row = row;
        stopRows.emplace(row, here);
      }
      const std::string line = ConvMotionLine(table, motion.pose);
      const MotionAnalysis m = AnalysePoseLine(model, s.positions, line, frameHz, &s.stance);
      for (const Finding& f : m.findings) {
        Finding at = f;
        at.atMs = static_cast<std::int32_t>(std::min<std::int64_t>(s.ms + f.atMs, INT32_MAX));
        keep(row, at);
      }
      result.frames += m.frames;
      result.minMargin = std::min(result.minMargin, m.minMargin);
      s.ms += MotionTimeMsOf(line);
      s.positions = TargetsOf(line);
      if (row == stopAt && !stopped) {
        s.stopFlag = true;
        stopped = true;
      }
      s.previous = row;
      return true;
    });
    return s.ms;
  };

  State first;
  first.repeats = std::max(repeats, 1);
  for (int n = 1; n <= kChannels; ++n) {
    const auto i = static_cast<std::size_t>(n);
    first.positions[i] =
        start ? (*start)[i] : static_cast<std::int16_t>(table.NeutralPos[i] & 0xFF);
  }
  result.durationMs = play(first, -1, true);
  for (const auto& [row, state] : stopRows) play(state, row, false);
  if (!std::isfinite(result.minMargin)) result.minMargin = 0;
  for (auto& [key, f] : kept) result.findings.push_back(std::move(f));
  return result;
}

}  // namespace marlu
