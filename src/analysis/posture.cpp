// SPDX-License-Identifier: GPL-3.0-or-later
// The figure placed in world space, what the checks derive once from it, and one frame's
// analysis. Balance is in balance.cpp, the support polygon's geometry in support_polygon.cpp.
#include "analysis/posture.h"

#include <cmath>

#include "robot/kestan_m.h"

namespace marlu {
namespace {

// A box without a mass of its own weighs one unit per this many cubic units of its volume.
constexpr double kCubicUnitsPerMass = 1e6;
// A hair of slack, in units, that keeps faces meeting at home counted as touching despite
// rounding.
constexpr double kMeetGap = 0.01;

}  // namespace

FigureBoxes PlaceFigure(const ChannelPositions& neutral, const ChannelPositions& current) {
  KestanM robot;
  robot.table.NeutralPos = neutral;
  robot.table.CurrentPos = current;
  CornerFigureSink sink;
  robot.BuildRobot(sink, kFigureBase.X, kFigureBase.Y, kFigureBase.Z);
  return sink.Boxes();
}

PostureModel::PostureModel(RobotDescription description, const ChannelPositions& neutral,
                           const CollisionCheck& collisions)
    : description_(std::move(description)), neutral_(neutral), collisions_(&collisions) {
  const FigureBoxes home = PlaceFigure(neutral_, neutral_);
  for (int i = 0; i < kFigureBoxes; ++i) {
    const BoxCorners& c = home[static_cast<std::size_t>(i)];
    const Vec3 a = ToVec3(c[0]);
    const double volume = std::sqrt(Dot(ToVec3(c[1]) - a, ToVec3(c[1]) - a)) *
                          std::sqrt(Dot(ToVec3(c[3]) - a, ToVec3(c[3]) - a)) *
                          std::sqrt(Dot(ToVec3(c[4]) - a, ToVec3(c[4]) - a));
    mass_[static_cast<std::size_t>(i)] =
        description_.mass[static_cast<std::size_t>(i)].value_or(volume / kCubicUnitsPerMass);
  }
  for (int box : AnalyseBalance(*this, home).touching) foot_[static_cast<std::size_t>(box)] = true;
  // Boxes stand square at home, so their bounds tell exactly which touch or overlap. Boxes
  // joined by a joint are left out as motion planners leave out adjacent links: their blocks
  // meet where the real robot's brackets clear, so any slight turn would count.
  for (int a = 0; a < kFigureBoxes; ++a) {
    for (int b = a + 1; b < kFigureBoxes; ++b) {
      const bool touch = BoundsTouch(home[static_cast<std::size_t>(a)],
                                     home[static_cast<std::size_t>(b)], kMeetGap);
      allowed_[a][b] = allowed_[b][a] = touch || KestanM::Jointed(a, b);
    }
  }
  for (const auto& [a, b] : description_.allowedPairs) {
    if (a < 0 || b < 0 || a >= kFigureBoxes || b >= kFigureBoxes) continue;
    allowed_[a][b] = allowed_[b][a] = true;
  }
  for (int a = 0; a < kFigureBoxes; ++a) {
    for (int b = a + 1; b < kFigureBoxes; ++b) {
      if (!allowed_[a][b]) checked_.emplace_back(a, b);
    }
  }
}

bool PostureModel::Allowed(int a, int b) const {
  if (a < 0 || b < 0 || a >= kFigureBoxes || b >= kFigureBoxes) return false;
  return allowed_[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
}

FrameAnalysis AnalyseFrame(const PostureModel& model, const FigureBoxes& boxes,
                           const Stance& before) {
  FrameAnalysis result;
  result.balance = AnalyseBalance(model, boxes, before);
  for (int b : result.balance.restingOn) {
    if (!model.IsFoot(b)) result.support.push_back(b);
  }
  result.collisionsChecked = model.Collisions().Checked();
  model.Collisions().Find(boxes, model.CheckedPairs(), model.Description().collisionTolerance,
                          result.collisions);
  return result;
}

}  // namespace marlu
