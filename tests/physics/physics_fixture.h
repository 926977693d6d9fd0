// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Motions for the physics tests, built in the test: rows of poses around the sample DEF.INI's
// home (every channel at 0x80, none reversed, no trim).

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "physics/physics_check.h"
#include "physics/physics_model.h"
#include "robot/channel_table.h"

namespace marlu::testing {

inline ChannelPositions PhysicsHome() {
  ChannelPositions p{};
  for (int n = 1; n <= kChannels; ++n) p[n] = 0x80;
  return p;
}

inline ChannelTable PhysicsTable() {
  ChannelTable t;
  t.NeutralPos = PhysicsHome();
  t.CurrentPos = PhysicsHome();
  return t;
}

// Home with each channel moved by the units given.
inline ChannelPositions Moved(std::initializer_list<std::pair<int, int>> offsets) {
  ChannelPositions p = PhysicsHome();
  for (const auto& [n, d] : offsets) p[n] += static_cast<std::int16_t>(d);
  return p;
}

// A motion row: the pose `p` reached in `ms` (a multiple of 16).
inline MotionRow PoseRow(const ChannelPositions& p, int ms) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "@%02X", ms / 16);
  std::string pose = buf;
  for (int n = 1; n <= kChannels; ++n) {
    std::snprintf(buf, sizeof buf, "%c%02X", 64 + n, p[n] & 0xFF);
    pose += buf;
  }
  return MotionRow{pose, 1, 0};
}

// The rows in order, the last one ending the playback.
inline MotionTable Motion(std::initializer_list<MotionRow> rows) {
  MotionTable t{};
  int i = 0;
  for (const MotionRow& r : rows) t[static_cast<std::size_t>(i++)] = r;
  t[static_cast<std::size_t>(i - 1)].step = 0;
  return t;
}

// Stepping in place: the weight over the right sole (hips and ankles rolled alike), the left leg
// lifted and put down, back to home; then the same to the other side. `slowMs` for the weight
// shifts, `quickMs` for the steps.
inline MotionTable SteppingInPlace(int slowMs, int quickMs) {
  constexpr int kShift = 25;
  constexpr int kLift = 30;
  auto shifted = [](int k) { return Moved({{1, k}, {5, k}, {11, k}, {15, k}}); };
  ChannelPositions leftUp = shifted(kShift);
  leftUp[2] += kLift;
  leftUp[4] += kLift;
  ChannelPositions rightUp = shifted(-kShift);
  rightUp[12] -= kLift;
  rightUp[14] -= kLift;
  return Motion({PoseRow(shifted(kShift), slowMs), PoseRow(leftUp, quickMs),
                 PoseRow(shifted(kShift), quickMs), PoseRow(PhysicsHome(), slowMs),
                 PoseRow(shifted(-kShift), slowMs), PoseRow(rightUp, quickMs),
                 PoseRow(shifted(-kShift), quickMs), PoseRow(PhysicsHome(), slowMs)});
}

class PhysicsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    model = PhysicsModel::Make(PostureModel(RobotDescription{}, PhysicsHome()), error);
    ASSERT_TRUE(model) << error;
  }
  PhysicsFileCheck Check(const MotionTable& motions) const {
    return CheckMotionPhysics(*model, PhysicsTable(), motions, 1);
  }
  std::unique_ptr<PhysicsModel> model;
};

}  // namespace marlu::testing
