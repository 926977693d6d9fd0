// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The robot description: what the posture checks assume about the real robot (masses, servo
// speed and limits, margins, allowed contacts). Optional: without a file every value below holds.
// The sample data/robot.toml documents every key.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "robot/channel_table.h"
#include "robot/figure.h"

namespace marlu {

// The file's name beside DEF.INI.
inline constexpr std::string_view kRobotDescriptionName = "robot.toml";
// A description is a few dozen lines; a file past this is none, and is not read.
inline constexpr std::size_t kRobotDescriptionMaxBytes = 1 << 20;

struct AngleLimit {
  double minDeg = -180;  // degrees from home
  double maxDeg = 180;
};

// What the physics assumes about the real robot; the sample robot.toml says why each default.
struct PhysicsDescription {
  double heightM = 0.35;  // the soles to the top of the head (980 units)
  double totalMassKg = 1.3;
  double stallTorqueNm = 1.0;
  // Newton metres per radian; nothing: the stall torque at 4 degrees from the target.
  std::optional<double> stiffnessNmPerRad;
  // Newton metre seconds per radian; nothing: the stall torque at the rated (no-load) speed.
  std::optional<double> dampingNmsPerRad;
  double rotorInertiaKgM2 = 1e-3;
  double soleFriction = 0.9;
  double timeStepS = 0.002;
  // Verdicts: the waist rocking off upright, the torso lying, a sole sliding in one stance, a
  // servo held at its stall torque.
  double tipDeg = 5;
  double fallDeg = 45;
  double slipMm = 3;
  double overloadMs = 100;
};

// Every default lives in these initialisers.
struct RobotDescription {
  // Per box, a mass in any one unit; nothing: proportional to the box's volume (one unit per
  // 1,000,000 cubic units, so the waist weighs about 6.7).
  std::array<std::optional<double>, kFigureBoxes> mass{};
  // Rated speed of a servo: seconds per 60 degrees, for every channel unless set per channel.
  double secondsPer60Deg = 0.14;
  ChannelArray<std::optional<double>> channelSecondsPer60Deg{};
  // Per channel, the angles it may reach, in degrees from home; nothing: the servo's own range.
  ChannelArray<std::optional<AngleLimit>> limit{};
  // Balance: a margin below this many units is marginal; below 0 the robot tips.
  double warningMargin = 20;
  // Corners within this many units of the floor touch it.
  double floorTolerance = 2;
  // A pose that rolls further than this many degrees before it rests tips.
  double tipDeg = 3;
  // A body leaned further than this many degrees from upright, standing, is reported.
  double leanDeg = 20;
  // Collision: pairs penetrating deeper than this many units collide.
  double collisionTolerance = 2;
  // Pairs that never count as colliding, besides those touching in the home pose; each pair
  // with the lower index first.
  std::vector<std::pair<int, int>> allowedPairs;
  PhysicsDescription physics;

  // Degrees per second of `channel`'s rated speed.
  double RatedDegPerS(int channel) const;
};

// Where a description was rejected: the file, line and column (from 1) and what is wrong.
struct DescriptionError {
  std::string file;
  int line = 0;
  int column = 0;
  std::string message;
  // "FILE:LINE:COLUMN: MESSAGE", or "FILE: MESSAGE" when the file was not read (line 0)
  std::string Text() const;
};

// The description in `text`; nothing, with `error` set, on a syntax error, an unknown key or box
// name, a channel outside 1 to 24, keys or values nested too deep, or a value out of range (a mass
// that is not above 0, nan or inf, an angle past a full turn). `fileName` only names the file in
// the error.
std::optional<RobotDescription> ParseRobotDescription(std::string_view text,
                                                      const std::string& fileName,
                                                      DescriptionError& error);

// A key the reader knows: its table ("channel" stands for each [channel.N], 1 to 24) and its
// name (kAnyBoxName stands for each box name, the keys of [mass]).
struct DescriptionKey {
  std::string_view table;
  std::string_view key;
};
inline constexpr std::string_view kAnyBoxName = "BOX";
std::vector<DescriptionKey> RobotDescriptionKeys();

enum class DescriptionRead { Missing, Read, Failed };
// Reads the file at `path` (UTF-8, or Shift-JIS) into `description`. Missing: no such file,
// `description` keeps the defaults. Failed: not a regular file, larger than
// kRobotDescriptionMaxBytes, unreadable or rejected; `error` says why and `description` keeps the
// defaults.
DescriptionRead ReadRobotDescription(const std::string& path, RobotDescription& description,
                                     DescriptionError& error);

// The path of robot.toml in the folder of `defIniPath`.
std::string RobotDescriptionBeside(const std::string& defIniPath);

}  // namespace marlu
