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
#include "analysis/vec3.h"
#include "render/geometry.h"
#include "robot/channel_table.h"
#include "robot/figure.h"

namespace marlu {

using ChannelPositions = ChannelTable::Column;

// The figure's boxes in world space for servo positions `current` (channels 1 to 24) against the
// home positions `neutral`, built by the same table and arithmetic that draw it, at kFigureBase.
FigureBoxes PlaceFigure(const ChannelPositions& neutral, const ChannelPositions& current);

// What the checks derive once from a description and the home pose: masses, the feet, the
// allowed-collision matrix and the pairs left to test, and what collisions are tested with.
class PostureModel {
 public:
  PostureModel(RobotDescription description, const ChannelPositions& neutral,
               const CollisionCheck& collisions = BuiltInCollisionCheck());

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
  const CollisionCheck& Collisions() const { return *collisions_; }

 private:
  RobotDescription description_;
  ChannelPositions neutral_{};
  std::array<double, kFigureBoxes> mass_{};
  std::array<bool, kFigureBoxes> foot_{};
  std::array<std::array<bool, kFigureBoxes>, kFigureBoxes> allowed_{};
  std::vector<std::pair<int, int>> checked_;
  const CollisionCheck* collisions_;
};

// Stable: rests with the centre of mass at least the warning margin inside its support.
// Marginal: rests, closer than that. Tips: rolls past the tip angle onto the feet (a lifted leg
// that comes back down, a stance rolling onto an edge). Falls: rolls past the fall angle or
// comes to rest on something other than the feet.
enum class Verdict { Stable, Marginal, Tips, Falls };

// How the robot stood in the frame before: gravity's direction as seen from the box it stood on
// (so that the box keeps its place on the floor while the joints move above it), and the boxes it
// rested on. A stance not known stands the waist upright.
struct Stance {
  bool known = false;
  int reference = 0;         // the box `down` is given in
  Vec3 down{0, 0, -1};       // along the box's three edges from its first corner
  std::vector<int> resting;  // in index order
  // The boxes it stood on when the line began (empty: `resting`), and the feet that are off the
  // floor both then and where the line ends: such a foot that reaches under the face of the
  // boxes it stood on scuffs the floor, where a foot that comes down to stay shifts the weight.
  std::vector<int> planted;
  std::vector<int> swinging;
};

// A foot that the motion drives below the face the robot stands on: it would scuff the floor.
struct BelowFloor {
  int box = 0;
  double depth = 0;
};

struct Balance {
  Verdict verdict = Verdict::Stable;
  // Signed distance from the centre of mass's projection to the support polygon's edge, in world
  // units: positive inside. Where the pose rests; for a tip or a fall, on the face it stood on
  // before it rolled.
  double margin = 0;
  // How far the rigid pose rolled, in degrees, from the face it stood on to where it rests.
  double rollDeg = 0;
  // Angle between the floor's normal and the waist's down direction, in degrees, where it rests.
  double leanDeg = 0;
  // The floor: unit normal pointing down out of the figure, and n·p = offset on it. Where it
  // rests; for a tip or a fall, the face it stood on.
  Point3D floorNormal{0, 0, -1};
  double floorOffset = 0;
  // The support polygon on that floor, in order around it (a segment or a point when the pose
  // rests on an edge or a corner).
  std::vector<Point3D> supportPolygon;
  Point3D centreOfMass;
  Point3D centreOnFloor;  // its projection along the floor's normal
  // Boxes with a corner on the face it stood on, in index order.
  std::vector<int> touching;
  // Boxes with a corner on the floor where it came to rest, in index order.
  std::vector<int> restingOn;
  // Feet driven below the face it stood on, deepest first; they count as standing on it.
  std::vector<BelowFloor> belowFloor;
  // Where the next frame starts from.
  Stance after;
};

struct FrameAnalysis {
  Balance balance;
  // Boxes other than the feet that the pose rests on, in index order.
  std::vector<int> support;
  std::vector<BoxCollision> collisions;
  bool collisionsChecked = false;
};

// Balance alone: from the face it stood on (`before`; none: the waist upright) the rigid pose
// rolls until it rests; how far, onto what, its support polygon and the margin.
Balance AnalyseBalance(const PostureModel& model, const FigureBoxes& boxes,
                       const Stance& before = {});

// Balance, support and collisions of one frame.
FrameAnalysis AnalyseFrame(const PostureModel& model, const FigureBoxes& boxes,
                           const Stance& before = {});

}  // namespace marlu
