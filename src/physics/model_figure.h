// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Within the physics only: the figure as the model's text gives it (its tree, the boxes' masses
// in kilograms, metres per unit) and the names its boxes go by. The text writers make the model
// from it, and PhysicsModel::Make finds its parts again by those names.

#include <array>
#include <string>
#include <vector>

#include "physics/physics_model.h"

namespace marlu {

// The robot starts this far above the floor, so that no contact starts out pressed in.
inline constexpr double kClearanceM = 2e-4;

// ASCII names for the files that other tools read; the figure's own names are Japanese.
inline constexpr const char* kBoxIds[kFigureBoxes] = {
    "waist",          "left_hip",      "left_thigh",   "left_shin",      "left_ankle",
    "left_foot",      "right_hip",     "right_thigh",  "right_shin",     "right_ankle",
    "right_foot",     "torso",         "chest",        "head",           "left_shoulder",
    "left_upper_arm", "left_elbow",    "left_forearm", "right_shoulder", "right_upper_arm",
    "right_elbow",    "right_forearm",
};

// What the model text is made from: the tree, masses and servo constants in SI units.
struct ModelFigure {
  FigureTree tree;
  double s = 0;       // metres per unit
  double floorZ = 0;  // figure units
  std::array<double, kFigureBoxes> massKg{};
  double linkKg = 0;
  std::vector<std::vector<int>> children;
  std::vector<std::vector<int>> boxesOf;
};
ModelFigure ModelFigureOf(const PostureModel& posture);
// MakeMjcf of the figure already worked out.
std::string MakeMjcf(const PostureModel& posture, const ModelFigure& b);

}  // namespace marlu
