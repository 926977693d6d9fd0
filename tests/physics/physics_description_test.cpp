// SPDX-License-Identifier: GPL-3.0-or-later
// The [physics] section of robot.toml: the sample's values are the defaults, every key is read,
// and a value the simulation cannot use is refused where it stands.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "analysis/robot_description.h"
#include "support/build_paths.h"

namespace marlu {
namespace {

// Reads the sample robot.toml in binary mode and requires each of the twelve physics values it
// yields to equal a default-constructed PhysicsDescription. The check for a "[physics]" header
// matters: without it, a file lacking the section would also fall back to the defaults and pass
// without reading anything.
TEST(PhysicsDescription, SampleHoldsTheDefaults) {
  std::ifstream in(std::string(testing::kSourceDir) + "/data/robot.toml", std::ios::binary);
  ASSERT_TRUE(in.is_open());
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_NE(text.find("[physics]"), std::string::npos);
  DescriptionError error;
  const std::optional<RobotDescription> d = ParseRobotDescription(text, "robot.toml", error);
  ASSERT_TRUE(d) << error.Text();
  const PhysicsDescription defaults;
  const PhysicsDescription& p = d->physics;
  EXPECT_EQ(p.heightM, defaults.heightM);
  EXPECT_EQ(p.totalMassKg, defaults.totalMassKg);
  EXPECT_EQ(p.stallTorqueNm, defaults.stallTorqueNm);
  EXPECT_EQ(p.stiffnessNmPerRad, defaults.stiffnessNmPerRad);
  EXPECT_EQ(p.dampingNmsPerRad, defaults.dampingNmsPerRad);
  EXPECT_EQ(p.rotorInertiaKgM2, defaults.rotorInertiaKgM2);
  EXPECT_EQ(p.soleFriction, defaults.soleFriction);
  EXPECT_EQ(p.timeStepS, defaults.timeStepS);
  EXPECT_EQ(p.tipDeg, defaults.tipDeg);
  EXPECT_EQ(p.fallDeg, defaults.fallDeg);
  EXPECT_EQ(p.slipMm, defaults.slipMm);
  EXPECT_EQ(p.overloadMs, defaults.overloadMs);
}

// Sets all twelve keys and compares each field with the literal written for it, so a key the
// parser skips keeps its default and fails here unless that default equals the value below. Exact
// equality on doubles holds because the same decimal text parses to the same double on both sides.
TEST(PhysicsDescription, EveryKeyIsRead) {
  DescriptionError error;
  const std::optional<RobotDescription> d = ParseRobotDescription(R"([physics]
height_m = 0.4
total_mass_kg = 2
stall_torque_nm = 1.5
stiffness_nm_per_rad = 20
damping_nms_per_rad = 0.2
rotor_inertia_kgm2 = 0.002
sole_friction = 0.6
time_step_s = 0.001
tip_deg = 8
fall_deg = 60
slip_mm = 5
overload_ms = 200
)",
                                                                  "robot.toml", error);
  ASSERT_TRUE(d) << error.Text();
  const PhysicsDescription& p = d->physics;
  EXPECT_EQ(p.heightM, 0.4);
  EXPECT_EQ(p.totalMassKg, 2);
  EXPECT_EQ(p.stallTorqueNm, 1.5);
  EXPECT_EQ(p.stiffnessNmPerRad, 20);
  EXPECT_EQ(p.dampingNmsPerRad, 0.2);
  EXPECT_EQ(p.rotorInertiaKgM2, 0.002);
  EXPECT_EQ(p.soleFriction, 0.6);
  EXPECT_EQ(p.timeStepS, 0.001);
  EXPECT_EQ(p.tipDeg, 8);
  EXPECT_EQ(p.fallDeg, 60);
  EXPECT_EQ(p.slipMm, 5);
  EXPECT_EQ(p.overloadMs, 200);
}

// One refused input: a single key line placed under the header, and a fragment the error message
// must contain.
struct Refused {
  const char* line;
  const char* message;
};

class PhysicsDescriptionRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(PhysicsDescriptionRefuses, ValueWithItsPlace) {
  DescriptionError error;
  const std::string text = std::string("[physics]\n") + GetParam().line + "\n";
  EXPECT_FALSE(ParseRobotDescription(text, "robot.toml", error));
  EXPECT_EQ(error.line, 2);
  // rfind with start position 0 only matches at index 0, so this requires Text() to begin with
  // "robot.toml:2:" rather than merely contain it.
  EXPECT_EQ(error.Text().rfind("robot.toml:2:", 0), 0u) << error.Text();
  EXPECT_NE(error.message.find(GetParam().message), std::string::npos) << error.message;
}

// Zero, negative, NaN and infinite values are range errors ("must be"), a quoted string is a type
// error, and a key the section does not define is reported by name with its section.
INSTANTIATE_TEST_SUITE_P(
    PhysicsKeys, PhysicsDescriptionRefuses,
    ::testing::Values(Refused{"height_m = 0", "\"height_m\" must be"},
                      Refused{"total_mass_kg = -1", "\"total_mass_kg\" must be"},
                      Refused{"stall_torque_nm = nan", "\"stall_torque_nm\" must be"},
                      Refused{"stiffness_nm_per_rad = inf", "\"stiffness_nm_per_rad\" must be"},
                      Refused{"damping_nms_per_rad = -0.1", "\"damping_nms_per_rad\" must be"},
                      Refused{"sole_friction = \"high\"", "\"sole_friction\" is not a number"},
                      // A step this long lets the stiff servos ring.
                      Refused{"time_step_s = 0.05", "\"time_step_s\" must be"},
                      Refused{"tip_deg = 90", "\"tip_deg\" must be"},
                      Refused{"gravity = 9.8", "unknown key \"gravity\" in [physics]"}));

}  // namespace
}  // namespace marlu
