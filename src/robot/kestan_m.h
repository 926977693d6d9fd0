// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The robot model: the channel table and the figure built from it for one frame.

#include <array>
#include <cstdint>
#include <string>

#include "render/geometry.h"
#include "render/sys3d.h"
#include "robot/channel_table.h"
#include "robot/figure.h"

namespace marlu {

class KestanM {
 public:
  ChannelTable table;
  // Joint angle per channel in degrees; 0 stands as in the neutral layout.
  ChannelArray<float> JointAngle{};
  Point3D JointPoint;

  // Emits the figure (22 boxes on a chain of joints) for the current positions, with the waist at
  // the base point.
  void BuildRobot(Sys3D& sys, float x, float y, float z);
  // The same figure handed to `sink`, each box with its index (0 to 21, draw order). BuildRobot
  // is this with a sink that draws through the engine.
  void BuildRobot(FigureSink& sink, float x, float y, float z);

  // 180/255: a channel 255 units from its neutral position stands at 180 degrees.
  static constexpr double kDegreesPerUnit = 180.0 / 255.0;

  // The sign of a channel's joint angle: the figure's joints turn against the servo on some
  // channels.
  static int AngleSign(int channel);

  // The figure's joint angle of `channel` at `position`, in degrees, in single precision as the
  // figure turns by it.
  static float JointDegrees(int channel, std::int16_t position, std::int16_t neutral);

  // Whether boxes `a` and `b` (0 to 21) ride on the same part of the figure or on two parts joined
  // by one joint (or by joints with no box between them): neighbours whose blocks meet at the
  // joint.
  static bool Jointed(int a, int b);
};

}  // namespace marlu
