// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#if MARLU_HAVE_PHYSICS

#include <mujoco/mujoco.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>

#include "physics/physics_check.h"
#include "physics/physics_model.h"
#include "robot/channel_table.h"

namespace marlu {
namespace {

// The sample DEF.INI's home: every channel at 0x80, none reversed, no trim.
ChannelPositions Home() {
  // Value-initialisation zeroes every slot; the loop starts at 1 because channels are numbered
  // from 1, so index 0 stays 0.
  ChannelPositions p{};
  for (int n = 1; n <= kChannels; ++n) p[static_cast<std::size_t>(n)] = 0x80;
  return p;
}

ChannelTable SampleTable() {
  ChannelTable t;
  t.NeutralPos = Home();
  t.CurrentPos = Home();
  return t;
}

// A motion row: the pose `p` reached in `ms` (a multiple of 16), then `step` on.
MotionRow Row(const ChannelPositions& p, int ms, int step = 1) {
  // Eight bytes hold one three-character field plus its terminator. For 800 ms, 800 / 16 = 50
  // gives "@32"; channel 1 at 0x80 then gives "A80", since 64 + 1 is 'A' and only the low byte is
  // printed.
  char buf[8];
  std::snprintf(buf, sizeof buf, "@%02X", ms / 16);
  std::string pose = buf;
  for (int n = 1; n <= kChannels; ++n) {
    std::snprintf(buf, sizeof buf, "%c%02X", 64 + n, p[static_cast<std::size_t>(n)] & 0xFF);
    pose += buf;
  }
  return MotionRow{pose, static_cast<std::int16_t>(step), 0};
}

// Rows fill from index 0, and the last one gets step 0 so playback ends there.
MotionTable Table(std::initializer_list<MotionRow> rows) {
  MotionTable t{};
  int i = 0;
  for (const MotionRow& r : rows) t[static_cast<std::size_t>(i++)] = r;
  t[static_cast<std::size_t>(i - 1)].step = 0;
  return t;
}

// Home with channel offsets from it.
ChannelPositions Moved(std::initializer_list<std::pair<int, int>> offsets) {
  ChannelPositions p = Home();
  // Offsets are added to 0x80 with no clamping, so a caller keeps each result within a byte.
  for (const auto& [n, d] : offsets) p[static_cast<std::size_t>(n)] += static_cast<std::int16_t>(d);
  return p;
}

class Physics : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    model = PhysicsModel::Make(PostureModel(RobotDescription{}, Home()), error);
    ASSERT_TRUE(model) << error;
  }
  PhysicsFileCheck Check(const MotionTable& motions) {
    return CheckMotionPhysics(*model, SampleTable(), motions, 1);
  }
  std::unique_ptr<PhysicsModel> model;
};

// The xmat array stores a 3×3 row-major matrix per body. Element 8 is the cosine between the
// body's z axis and world z, so its acos is the tilt. The clamp keeps rounding just past ±1 from
// making acos return NaN.
double WaistTiltDeg(const mjData* d, int body) {
  return std::acos(std::clamp(d->xmat[9 * body + 8], -1.0, 1.0)) * 180 / std::numbers::pi;
}

// Runs three single-row 800 ms motions and prints the fall flag, the largest tilt and every field
// of each finding. It asserts nothing, so it passes whatever the simulation reports.
TEST_F(Physics, Explore) {
  for (auto motion : {Moved({{4, -40}, {14, 40}}), Moved({{3, 30}, {4, -30}}), Moved({{7, 60}})}) {
    const PhysicsFileCheck c = Check(Table({Row(motion, 800)}));
    std::printf("fell %d tilt %.1f\n", c.fell, c.maxTiltDeg);
    for (const auto& f : c.findings)
      std::printf("  kind %d at %d row %d lean %d angle %.1f box %d slip %.1f ch %d dur %d\n",
                  static_cast<int>(f.kind), f.atMs, f.row, static_cast<int>(f.lean), f.angleDeg,
                  f.box, f.slipMm, f.channel, f.durationMs);
  }
}

}  // namespace
}  // namespace marlu

#else

// Compiled when MuJoCo is absent, so the run reports a skip with its reason.
TEST(Physics, NotAvailable) { GTEST_SKIP() << "physics is not available: built without MuJoCo"; }

#endif
