// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The robot under gravity: a MuJoCo model made from the same table and placement arithmetic that
// draw the figure, so what falls is what is drawn. The model (what the robot is) and the state
// (where it is now) are kept apart, as MuJoCo keeps them; a step is a function of both.
//
// World: metres, z up, the floor at z = 0; x and y are the figure's, scaled, so the robot faces
// +y and its left is +x.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "analysis/posture.h"
#include "render/geometry.h"

struct mjModel_;
struct mjData_;

namespace marlu {

// A part of the figure's tree: the waist (channel 0) or the part a joint's channel turns.
struct FigurePart {
  int channel = 0;
  char letter = 0;  // the figure's axis letter: 'X' turns x to y, 'Y' y to z, 'Z' z to x
  int parent = -1;  // index into the parts; -1 for the waist
  Point3D origin;   // the joint's point at home, figure units
  std::array<double, 3> axis{};  // the hinge's axis, the same at home in the part and the world
};

struct FigureBox {
  int part = 0;  // index into the parts
  // The table's two corners, in the part's frame (which stands square to the world at home).
  Point3D c1, c2;
};

// The figure's tree and boxes, read by building it at home through a sink.
struct FigureTree {
  std::vector<FigurePart> parts;
  std::array<FigureBox, kFigureBoxes> boxes{};
  // The part of each channel; -1 where the figure has none (23 and 24).
  ChannelArray<int> partOf{};
};
FigureTree ReadFigureTree(const ChannelPositions& neutral);

// A channel's joint angle in radians for `position` against `neutral`, as the figure turns it.
double JointRadians(int channel, std::int16_t position, std::int16_t neutral);

// The model in MuJoCo's own format (MJCF): boxes, masses, hinges, servos and the floor.
std::string MakeMjcf(const PostureModel& posture);

// The kinematic tree with boxes, masses, axes and limits, for ROS-based tools.
std::string MakeUrdf(const PostureModel& posture);

class PhysicsModel {
 public:
  // Nothing, with `error` set, when MuJoCo refuses the model.
  static std::unique_ptr<PhysicsModel> Make(const PostureModel& posture, std::string& error);
  ~PhysicsModel();
  PhysicsModel(const PhysicsModel&) = delete;
  PhysicsModel& operator=(const PhysicsModel&) = delete;

  const mjModel_* Mj() const { return model_; }
  const PostureModel& Posture() const { return posture_; }
  const PhysicsDescription& Settings() const { return posture_.Description().physics; }
  const FigureTree& Tree() const { return tree_; }

  double MetresPerUnit() const { return metresPerUnit_; }
  // A figure point in the world and back.
  std::array<double, 3> ToWorld(Point3D p) const;
  Point3D ToFigure(const double* world) const;

  int WaistBody() const { return waistBody_; }
  int TorsoBody() const { return torsoBody_; }
  int FloorGeom() const { return floorGeom_; }
  // -1 for a channel without a joint.
  int JointQpos(int channel) const { return qpos_[channel]; }
  int Actuator(int channel) const { return actuator_[channel]; }
  int BoxGeom(int box) const { return geom_[static_cast<std::size_t>(box)]; }
  // The box of a geom; -1 for the floor.
  int BoxOfGeom(int geom) const;
  // The servo's rated speed, radians per second.
  double RatedRadPerS(int channel) const { return rated_[channel]; }

 private:
  PhysicsModel(const PostureModel& posture) : posture_(posture) {}
  PostureModel posture_;
  FigureTree tree_;
  mjModel_* model_ = nullptr;
  double metresPerUnit_ = 0;
  double floorZ_ = 0;
  int waistBody_ = -1;
  int torsoBody_ = -1;
  int floorGeom_ = -1;
  ChannelArray<int> qpos_{};
  ChannelArray<int> actuator_{};
  ChannelArray<double> rated_{};
  std::array<int, kFigureBoxes> geom_{};
};

// Where the simulated robot stands now, and where each servo is heading.
class PhysicsState {
 public:
  explicit PhysicsState(const PhysicsModel& model);
  ~PhysicsState();
  PhysicsState(const PhysicsState&) = delete;
  PhysicsState& operator=(const PhysicsState&) = delete;

  mjData_* Mj() { return data_; }
  const mjData_* Mj() const { return data_; }
  double TimeS() const;

 private:
  friend void StandUpright(const PhysicsModel&, PhysicsState&, const ChannelPositions&);
  friend void StepPhysics(const PhysicsModel&, PhysicsState&, const ChannelPositions&);
  mjData_* data_ = nullptr;
  // Each servo's own target, radians: the commanded angle reached at no more than rated speed.
  ChannelArray<double> servo_{};
};

// The robot at rest in the pose `positions`, waist upright, its lowest corner on the floor.
void StandUpright(const PhysicsModel& model, PhysicsState& state,
                  const ChannelPositions& positions);

// One time step with the servos commanded to `commanded`.
void StepPhysics(const PhysicsModel& model, PhysicsState& state, const ChannelPositions& commanded);

// StandUpright, then `seconds` of steps holding the pose, so that it rests on the floor.
void SettleOnFloor(const PhysicsModel& model, PhysicsState& state,
                   const ChannelPositions& positions, double seconds = 0.5);

// The figure's boxes where the simulation has them, figure units (the same corner order as the
// drawing's), the world shifted so that the floor lies where the figure's floor lies at home.
FigureBoxes SimulatedBoxes(const PhysicsModel& model, const PhysicsState& state);

}  // namespace marlu
