// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a line the robot takes as a pose looks like one. Motion accepts any line longer than 3
// characters and reads a blank or non-hexadecimal field as 0 (so "RING" drives every channel to
// 0); that stays, since controlling programs may rely on short lines, but such a line is worth
// showing to the user.

#include <string>
#include <string_view>
#include <vector>

namespace marlu {

struct PoseLineProblems {
  // The line does not begin with "@".
  bool noAt = false;
  // The fields that are not two hexadecimal digits, with what they read as: field 0 is the motion
  // time, 1 to 24 the channels. A short line's missing fields count (they read as 0).
  struct Field {
    int field = 0;
    int value = 0;
  };
  std::vector<Field> fields;

  bool Any() const { return noAt || !fields.empty(); }
};

// `line` as Motion gets it (a trailing carriage return is past the fields and ignored).
PoseLineProblems CheckPoseLine(std::string_view line);

// The problems as the transcript names them: "@" for a missing at sign, "time" and the channel
// letters for the fields, runs of letters as "A-X", and "=NN" (hex) after a field that read as
// something other than 0. Blank-separated.
std::string PoseLineProblemNames(const PoseLineProblems& problems);

// The same for the link monitor, in Japanese: "先頭が@でない", "0と読んだ欄：時間 A–X".
std::string PoseLineProblemText(const PoseLineProblems& problems);

}  // namespace marlu
