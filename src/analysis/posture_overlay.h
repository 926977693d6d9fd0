// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The posture overlay (姿勢チェック): the figure with what the posture checks find in the frame
// drawn into it, through the engine like the figure itself, so it turns, tilts and zooms with the
// robot. The support polygon is outlined on the floor and the centre of mass's projection marked
// there, green, amber or red by the balance verdict; colliding boxes are filled red, and boxes
// other than the feet that touch the floor orange.

#include "analysis/posture.h"
#include "render/sys3d.h"
#include "robot/kestan_m.h"
#include "robot/motion_control.h"

namespace marlu {

class PostureOverlay : public FigureOverlay {
 public:
  // The checks' model (masses, feet, allowed pairs); without one the figure is drawn alone.
  void SetModel(const PostureModel* model) { model_ = model; }

  void BuildFigure(Sys3D& sys, KestanM& robot, float x, float y, float z) override;

  // What the last frame drawn with the overlay found.
  const FrameAnalysis& LastFrame() const { return last_; }

 private:
  const PostureModel* model_ = nullptr;
  FrameAnalysis last_;
};

}  // namespace marlu
