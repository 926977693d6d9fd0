// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the simulated robot does while a motion plays: whether it falls, tips, slips or strains a
// servo, and where its weight rests. A watch looks at every step; the check of a motion file
// plays it along the player's path at its real timing and keeps the watch's findings per row.

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "motions/motion_file.h"
#include "physics/physics_model.h"

namespace marlu {

enum class PhysicsKind { Fall, Tip, Slip, Overload, Edge };

// Which way the robot leans: the way its top goes. The robot faces +y (the viewer at home); its
// left is +x.
enum class Lean { Forward, Backward, Left, Right };

struct PhysicsFinding {
  PhysicsKind kind = PhysicsKind::Tip;
  std::int32_t atMs = 0;  // the worst moment (fall: when it fell), from the start of the playback
  int row = 0;            // the row playing then (line = row + 1)
  Lean lean = Lean::Forward;  // fall, tip
  double angleDeg = 0;        // fall, tip: the tilt
  int box = -1;       // fall: a box other than the feet resting on the floor; slip: the sole
  double slipMm = 0;  // slip
  int channel = 0;    // overload
  std::int32_t durationMs = 0;  // overload: the longest hold at stall; edge: time on the edge
};

// Where the weight rests now: the centre of pressure and the support polygon of the floor
// contacts, in figure units on the floor, and the boxes that touch it.
struct Support {
  Point3D centreOfPressure;
  bool pressed = false;  // whether anything presses on the floor
  std::vector<Point3D> polygon;
  double marginMm = 0;  // the centre of pressure inside the polygon's edge
  std::vector<int> touching;
};

// Support as the state has it.
Support CurrentSupport(const PhysicsModel& model, const PhysicsState& state);

// Looks at each step and keeps the worst finding per row, kind and channel or box.
class PhysicsWatch {
 public:
  explicit PhysicsWatch(const PhysicsModel& model);
  // After a step: the motion's time and the row playing.
  void Observe(const PhysicsState& state, std::int32_t atMs, int row);
  bool Fallen() const { return fallen_; }
  double MaxTiltDeg() const { return maxTilt_; }
  // Findings by row, then kind, then channel or box.
  std::vector<PhysicsFinding> Findings() const;
  // The findings first made or made worse since the last call, for a line's report.
  std::vector<PhysicsFinding> TakeNew();

 private:
  void Keep(const PhysicsFinding& f);
  const PhysicsModel& model_;
  double dtMs_ = 0;
  bool fallen_ = false;
  double maxTilt_ = 0;
  std::array<double, kFigureBoxes> restingMs_{};  // non-foot boxes on the floor, this long
  struct Stance {
    bool on = false;
    double x = 0, y = 0;
  };
  std::array<Stance, kFigureBoxes> stance_{};
  ChannelArray<double> stallMs_{};
  ChannelArray<int> stallRow_{};
  ChannelArray<std::int32_t> stallAt_{};
  std::map<int, double> edgeMs_;  // per row
  std::map<std::tuple<int, int, int>, PhysicsFinding> kept_;
  std::vector<PhysicsFinding> fresh_;
};

struct PhysicsFileCheck {
  std::int64_t durationMs = 0;  // of the playback without a stop
  std::int64_t steps = 0;
  double maxTiltDeg = 0;
  bool fell = false;
  std::vector<PhysicsFinding> findings;
};

// Plays `motions` from the home pose (or `start`, where given: the pose the motion continues
// from) settled on the floor along the player's path with `repeats` and no stop, each row for its
// motion time, the servos following the interpolated positions; then holds the last pose for a
// second. Ends at a fall, or where the path comes back to a state it was in (a loop without an
// exit).
PhysicsFileCheck CheckMotionPhysics(const PhysicsModel& model, const ChannelTable& table,
                                    const MotionTable& motions, int repeats,
                                    const ChannelPositions* start = nullptr);

}  // namespace marlu
