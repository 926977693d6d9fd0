// SPDX-License-Identifier: GPL-3.0-or-later
// The physics model against the drawn figure: the same boxes at the same places in any pose, a
// model file that MuJoCo loads back as it was made, and a robot that stands still at home.
#include <gtest/gtest.h>

#if MARLU_HAVE_PHYSICS

#include <mujoco/mujoco.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>

#include "physics_fixture.h"

namespace marlu {
namespace {

using testing::PhysicsFixture;
using testing::PhysicsHome;

double TiltDeg(const mjData* d, int body) {
  return std::acos(std::clamp(d->xmat[9 * body + 8], -1.0, 1.0)) * 180 / std::numbers::pi;
}

// The waist where the figure draws it, upright, and each joint at the pose's angle.
void PlaceAsDrawn(const PhysicsModel& model, mjData* d, const ChannelPositions& pose) {
  const std::array<double, 3> waist = model.ToWorld(model.Tree().parts.front().origin);
  for (int k = 0; k < 3; ++k) d->qpos[k] = waist[static_cast<std::size_t>(k)];
  d->qpos[3] = 1;
  d->qpos[4] = d->qpos[5] = d->qpos[6] = 0;
  for (int n = 1; n <= kChannels; ++n) {
    if (model.JointQpos(n) < 0) continue;
    d->qpos[model.JointQpos(n)] = JointRadians(n, pose[n], PhysicsHome()[n]);
  }
}

using PhysicsModelTest = PhysicsFixture;

TEST_F(PhysicsModelTest, BoxesStandWhereTheFigureDrawsThemInAnyPose) {
  // Every joint's axis and sign shows in some box's corners: a hinge about the wrong axis or
  // turning the wrong way puts them tens of units off.
  PhysicsState state(*model);
  std::mt19937 random(28);
  std::uniform_int_distribution<int> offset(-70, 70);
  double worst = 0;
  for (int pose = 0; pose < 200; ++pose) {
    ChannelPositions p = PhysicsHome();
    for (int n = 1; n <= kChannels; ++n) p[n] += offset(random);
    PlaceAsDrawn(*model, state.Mj(), p);
    mj_kinematics(model->Mj(), state.Mj());
    const FigureBoxes simulated = SimulatedBoxes(*model, state);
    const FigureBoxes drawn = PlaceFigure(PhysicsHome(), p);
    for (int b = 0; b < kFigureBoxes; ++b) {
      for (int k = 0; k < 8; ++k) {
        const Point3D s = simulated[b][k];
        const Point3D w = drawn[b][k];
        worst =
            std::max(worst, std::hypot(double{s.X} - w.X, double{s.Y} - w.Y, double{s.Z} - w.Z));
      }
    }
  }
  // The drawing rounds each step to single precision.
  EXPECT_LT(worst, 0.05);
}

TEST_F(PhysicsModelTest, OneBodyAndHingePerJointAndAFreeWaist) {
  const mjModel* m = model->Mj();
  // The waist, 22 jointed parts (the knee's link between its two servos among them).
  EXPECT_EQ(m->nbody, 1 + 1 + 22);
  EXPECT_EQ(m->njnt, 1 + 22);
  EXPECT_EQ(m->nv, 6 + 22);
  EXPECT_EQ(m->nu, 22);
  EXPECT_EQ(m->jnt_type[0], mjJNT_FREE);
  EXPECT_EQ(model->JointQpos(23), -1);
  EXPECT_EQ(model->JointQpos(24), -1);
  double total = 0;
  for (int b = 1; b < m->nbody; ++b) total += m->body_mass[b];
  EXPECT_NEAR(total, 1.3, 1e-9);
}

TEST_F(PhysicsModelTest, ExportedModelLoadsBackAsMade) {
  const std::filesystem::path file =
      std::filesystem::path(::testing::TempDir()) / "sim-marlu-exported.xml";
  {
    std::ofstream out(file, std::ios::binary);
    out << MakeMjcf(model->Posture());
  }
  char error[1000] = "";
  mjModel* loaded = mj_loadXML(file.string().c_str(), nullptr, error, sizeof error);
  std::filesystem::remove(file);
  ASSERT_NE(loaded, nullptr) << error;
  const mjModel* m = model->Mj();
  ASSERT_EQ(loaded->nbody, m->nbody);
  ASSERT_EQ(loaded->njnt, m->njnt);
  ASSERT_EQ(loaded->ngeom, m->ngeom);
  for (int b = 0; b < m->nbody; ++b) {
    EXPECT_STREQ(mj_id2name(loaded, mjOBJ_BODY, b), mj_id2name(m, mjOBJ_BODY, b));
    EXPECT_NEAR(loaded->body_mass[b], m->body_mass[b], 1e-9);
  }
  for (int j = 0; j < m->njnt; ++j) {
    EXPECT_STREQ(mj_id2name(loaded, mjOBJ_JOINT, j), mj_id2name(m, mjOBJ_JOINT, j));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(loaded->jnt_axis[3 * j + k], m->jnt_axis[3 * j + k]);
  }

  // At home, every drawn corner is a corner of the loaded box of the same name.
  mjData* d = mj_makeData(loaded);
  PlaceAsDrawn(*model, d, PhysicsHome());
  mj_kinematics(loaded, d);
  const FigureBoxes drawn = PlaceFigure(PhysicsHome(), PhysicsHome());
  for (int g = 0; g < loaded->ngeom; ++g) {
    const int box = model->BoxOfGeom(mj_name2id(m, mjOBJ_GEOM, mj_id2name(loaded, mjOBJ_GEOM, g)));
    if (box < 0) continue;
    const double* x = d->geom_xpos + 3 * g;
    const double* r = d->geom_xmat + 9 * g;
    const double* h = loaded->geom_size + 3 * g;
    for (const Point3D& corner : drawn[static_cast<std::size_t>(box)]) {
      double nearest = INFINITY;
      for (int k = 0; k < 8; ++k) {
        const double l[3] = {(k & 1 ? 1 : -1) * h[0], (k & 2 ? 1 : -1) * h[1],
                             (k & 4 ? 1 : -1) * h[2]};
        const double w[3] = {x[0] + r[0] * l[0] + r[1] * l[1] + r[2] * l[2],
                             x[1] + r[3] * l[0] + r[4] * l[1] + r[5] * l[2],
                             x[2] + r[6] * l[0] + r[7] * l[1] + r[8] * l[2]};
        const Point3D f = model->ToFigure(w);
        nearest = std::min(nearest, std::hypot(double{f.X} - corner.X, double{f.Y} - corner.Y,
                                               double{f.Z} - corner.Z));
      }
      EXPECT_LT(nearest, 0.01) << FigureBoxName(box);
    }
  }
  mj_deleteData(d);
  mj_deleteModel(loaded);
}

TEST_F(PhysicsModelTest, HomeStandsStillForTenSeconds) {
  PhysicsState state(*model);
  SettleOnFloor(*model, state, PhysicsHome());
  const int waist = model->WaistBody();
  const double height = state.Mj()->xpos[3 * waist + 2];
  double worstDrift = 0, worstTilt = 0;
  const auto steps = static_cast<int>(std::lround(10 / model->Mj()->opt.timestep));
  for (int k = 0; k < steps; ++k) {
    StepPhysics(*model, state, PhysicsHome());
    worstDrift = std::max(worstDrift, std::abs(state.Mj()->xpos[3 * waist + 2] - height));
    worstTilt = std::max(worstTilt, TiltDeg(state.Mj(), waist));
  }
  EXPECT_LT(worstDrift, 0.002);
  EXPECT_LT(worstTilt, 1.0);
  // Standing, not lying: the waist stays at its height over the floor at home.
  EXPECT_NEAR(height, model->ToWorld(model->Tree().parts.front().origin)[2], 0.005);
}

}  // namespace
}  // namespace marlu

#else

TEST(PhysicsModelTest, NotAvailable) {
  GTEST_SKIP() << "physics is not available: built without MuJoCo";
}

#endif
