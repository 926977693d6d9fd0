// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// 物理 in the window: the figure drawn where the simulation under gravity puts it. The servos
// follow the positions the window moves the figure to (the player's and the link's), the
// simulation keeps real time beside the frames, and the figure rocks, tips, falls and lies where
// it fell until 起こす stands it up again. With the posture overlay on, the contacts' support
// polygon and the centre of pressure are drawn on the floor.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/posture.h"
#include "robot/figure.h"
#include "robot/motion_control.h"

namespace marlu {

struct PhysicsFinding;

class PhysicsView : public FigureOverlay {
 public:
  // `nowMs` is the clock the simulation keeps pace with.
  explicit PhysicsView(std::function<std::uint32_t()> nowMs);
  ~PhysicsView() override;

  // Whether this build has physics.
  static bool Available();
  // The model from the posture checks' description; false, with `error` set, when MuJoCo
  // refuses it.
  bool SetModel(const PostureModel& posture, std::string& error);
  // Stands the robot up at `positions`, settled on the floor.
  void StandUp(const ChannelPositions& positions);
  // Draws the posture overlay's support and centre of pressure too.
  void SetShowSupport(bool on) { showSupport_ = on; }

  // Advances the simulation to now, with the servos following `robot`'s current positions, and
  // draws the figure where it stands.
  void BuildFigure(Sys3D& sys, KestanM& robot, float x, float y, float z) override;

  // The figure's boxes as BuildFigure draws them now, and where the simulation has them: the two
  // differ only by the joints' angles rounded to the figure's units.
  FigureBoxes DrawnBoxes(const KestanM& robot) const;
  FigureBoxes SimulatedNow() const;
  // How far the simulated waist leans off upright, in degrees; 0 without a model.
  double WaistTiltDeg() const;

  // The verdicts found since the last call, in words, with the row -1 (the link has no rows).
  std::vector<std::string> TakeFindings();

 private:
  struct Sim;
  void BuildShown(FigureSink& drawn, const KestanM& robot, float x, float y, float z) const;
  std::function<std::uint32_t()> nowMs_;
  std::unique_ptr<Sim> sim_;
  bool showSupport_ = false;
};

}  // namespace marlu
