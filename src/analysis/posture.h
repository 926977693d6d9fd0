// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One frame's posture: where the figure's boxes stand, what floor the rigid pose rests on,
// whether its centre of mass stands over the support, what else touches the floor, and which
// boxes go into each other. Pure functions of a model and the boxes.

#include <array>
#include <utility>
#include <vector>

#include "analysis/collision.h"
#include "analysis/robot_description.h"
#include "render/geometry.h"
#include "robot/channel_table.h"
#include "robot/figure.h"

namespace marlu {

using ChannelPositions = ChannelTable::Column;

// The figure's boxes in world space for servo positions `current` (channels 1 to 24) against the
// home positions `neutral`, built by the same table and arithmetic that draw it, at kFigureBase.
FigureBoxes PlaceFigure(const ChannelPositions& neutral, const ChannelPositions& current);

// What the checks derive once from a description and the home pose: masses, the feet, the
// allowed-collision matrix and the pairs left to test.
class PostureModel {
 public:
  PostureModel(RobotDescription description, const ChannelPositions& neutral);

  const RobotDescription& Description() const { return description_; }
  const ChannelPositions& Neutral() const { return neutral_; }
  double Mass(int box) const { return mass_[static_cast<std::size_t>(box)]; }
  // The boxes that touch the floor at home.
  bool IsFoot(int box) const { return foot_[static_cast<std::size_t>(box)]; }
  // Pairs that never count as colliding: joined by a joint, touching at home, or named in the
  // description.
  bool Allowed(int a, int b) const;
  // Every other pair, lower index first.
  const std::vector<std::pair<int, int>>& CheckedPairs() const { return checked_; }

 private:
  RobotDescription description_;
  ChannelPositions neutral_{};
  std::array<double, kFigureBoxes> mass_{};
  std::array<bool, kFigureBoxes> foot_{};
  std::array<std::array<bool, kFigureBoxes>, kFigureBoxes> allowed_{};
  std::vector<std::pair<int, int>> checked_;
};

enum class Verdict { Stable, Marginal, Tips };

struct Balance {
  Verdict verdict = Verdict::Stable;
  // Signed distance from the centre of mass's projection to the support polygon's edge, in world
  // units: positive inside.
  double margin = 0;
  // Angle between the floor's normal and the waist's down direction, in degrees.
  double leanDeg = 0;
  // The floor: unit normal pointing down out of the figure, and n·p = offset on it.
  Point3D floorNormal{0, 0, -1};
  double floorOffset = 0;
  // The support polygon on the floor, in order around it (a segment or a point when the pose
  // rests on an edge or a corner).
  std::vector<Point3D> supportPolygon;
  Point3D centreOfMass;
  Point3D centreOnFloor;  // its projection along the floor's normal
  // Boxes with a corner on the floor, in index order.
  std::vector<int> touching;
};

struct FrameAnalysis {
  Balance balance;
  // Boxes other than the feet that touch the floor, in index order.
  std::vector<int> support;
  std::vector<BoxCollision> collisions;
  bool collisionsChecked = false;
};

// Balance alone: the floor the rigid pose rests on, its support polygon and the margin.
Balance AnalyseBalance(const PostureModel& model, const FigureBoxes& boxes);

// Balance, support and collisions of one frame.
FrameAnalysis AnalyseFrame(const PostureModel& model, const FigureBoxes& boxes);

}  // namespace marlu
