// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Motions written by hand as a robot builder writes them, for the posture checks: walks that shift
// the weight over the stance foot first and walks that do not, a leg lift, leans, a bow, a squat.
// Positions are logical, around the sample DEF.INI's home of 0x80 on every channel.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "robot/channel_table.h"

namespace marlu::testing {

// Channel -> logical position; channels not named stand at home.
using Moved = std::map<int, int>;

struct HandRow {
  const char* time;  // the motion-time digits
  Moved moved;
};

inline Moved Join(std::initializer_list<Moved> parts) {
  Moved all;
  for (const Moved& p : parts) all.insert(p.begin(), p.end());
  return all;
}

// "@TT" and the 24 channels, then `tail` (",+01!00" and the like), without a line end.
inline std::string HandRowText(const char* time, const Moved& moved, const std::string& tail) {
  std::string row = std::string("@") + time;
  for (int n = 1; n <= kChannels; ++n) {
    const auto at = moved.find(n);
    char field[4];
    std::snprintf(field, sizeof field, "%c%02X", 'A' + n - 1,
                  at == moved.end() ? 0x80 : at->second);
    row += field;
  }
  return row + tail;
}

// The rows one after the other, the last one ending the playback; CR LF line ends.
inline std::string HandMotionText(const std::vector<HandRow>& rows) {
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    text += HandRowText(rows[i].time, rows[i].moved, i + 1 < rows.size() ? ",+01!00" : ",+00!00") +
            "\r\n";
  }
  return text;
}

// Both hips and both ankles rolled the same way by `units`: the legs lean as a parallelogram, the
// soles stay flat and the body moves over one foot (positive: over the right foot, channels 11-16).
inline Moved WeightOver(int units) {
  return {{1, 0x80 + units}, {11, 0x80 + units}, {5, 0x80 + units}, {15, 0x80 + units}};
}
// The left leg (channels 2-4): the thigh forward by `hip` units, the knee bent by `knee`, the
// ankle turned so that the sole stays parallel to the waist.
inline Moved LeftLeg(int hip, int knee) {
  const int thigh = 0x80 - hip, shin = 0x80 + knee;
  return {{2, thigh}, {3, shin}, {4, thigh + shin - 0x80}};
}
// The same for the right leg (channels 12-14), whose servos turn the other way.
inline Moved RightLeg(int hip, int knee) {
  const int thigh = 0x80 + hip, shin = 0x80 - knee;
  return {{12, thigh}, {13, shin}, {14, thigh + shin - 0x80}};
}
// The arms held a little away from the hips, as a walk holds them.
inline const Moved kArmsOut{{7, 0x6C}, {17, 0x94}};

// A slow step with the weight shifted over the right foot first: knees bent, the weight over the
// right foot, the left foot lifted, swung back and then forward on a straight leg (which takes it
// through the lowest point of its arc, under the sole it stands on), lifted, put down, and the
// weight back between the feet.
inline std::vector<HandRow> WalkShiftingWeightFirst() {
  const Moved stance = RightLeg(24, 48);
  return {{"30", Join({kArmsOut, LeftLeg(24, 48), stance})},
          {"30", Join({kArmsOut, WeightOver(28), LeftLeg(24, 48), stance})},
          {"20", Join({kArmsOut, WeightOver(28), LeftLeg(40, 80), stance})},
          {"20", Join({kArmsOut, WeightOver(28), LeftLeg(-36, 0), stance})},
          {"20", Join({kArmsOut, WeightOver(28), LeftLeg(36, 0), stance})},
          {"20", Join({kArmsOut, WeightOver(28), LeftLeg(40, 80), stance})},
          {"20", Join({kArmsOut, WeightOver(28), LeftLeg(24, 48), stance})},
          {"30", Join({kArmsOut, LeftLeg(24, 48), stance})}};
}

// The same weight shift, then a step in place of each foot, the weight moved across between them.
inline std::vector<HandRow> MarchShiftingWeightFirst() {
  return {{"30", kArmsOut},
          {"30", Join({kArmsOut, WeightOver(28)})},
          {"20", Join({kArmsOut, WeightOver(28), LeftLeg(32, 64)})},
          {"20", Join({kArmsOut, WeightOver(28)})},
          {"40", Join({kArmsOut, WeightOver(-28)})},
          {"20", Join({kArmsOut, WeightOver(-28), RightLeg(32, 64)})},
          {"20", Join({kArmsOut, WeightOver(-28)})},
          {"30", kArmsOut}};
}

// A step in place of each foot with the weight left between the feet.
inline std::vector<HandRow> MarchWithoutShift() {
  return {{"30", kArmsOut},
          {"20", Join({kArmsOut, LeftLeg(32, 64)})},
          {"20", kArmsOut},
          {"20", Join({kArmsOut, RightLeg(32, 64)})},
          {"20", kArmsOut}};
}

// The first thing a new user tries: one knee pulled up, the weight left where it was.
inline std::vector<HandRow> LegLiftWithoutShift() {
  return {{"30", {}}, {"30", LeftLeg(48, 96)}, {"30", {}}};
}

// The whole body leaned 28 degrees on both ankles (channels 4 and 14), backwards or forwards.
inline std::vector<HandRow> Lean28(bool backwards) {
  const int units = backwards ? -40 : 40;
  return {{"30", {}}, {"40", {{4, 0x80 + units}, {14, 0x80 - units}}}, {"40", {}}};
}

// A bow of the upper body (channel 21) by 42 degrees.
inline std::vector<HandRow> Bow() { return {{"30", {}}, {"40", {{21, 0x80 - 60}}}, {"40", {}}}; }

// A squat on both legs, soles flat.
inline std::vector<HandRow> Squat() {
  return {{"30", {}}, {"40", Join({LeftLeg(40, 80), RightLeg(40, 80)})}, {"40", {}}};
}

}  // namespace marlu::testing
