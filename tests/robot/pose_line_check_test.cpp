// SPDX-License-Identifier: GPL-3.0-or-later
#include "robot/pose_line_check.h"

#include <gtest/gtest.h>

#include <string>

namespace marlu {
namespace {

// Builds a complete line of 75 characters: "@", the two-character time, then A through X each
// followed by "7f", so field k (counting from A as 0) starts at index 3 + 3k; a cut at 69
// therefore ends just before W.
std::string Full(const char* time = "10") {
  std::string line = std::string("@") + time;
  for (char c = 'A'; c <= 'X'; ++c) line += std::string(1, c) + "7f";
  return line;
}

struct Case {
  std::string line;
  const char* names;  // for the transcript
  const char* text;   // for the monitor
};

TEST(PoseLineCheck, NamesWhatReadsAsZero) {
  std::string noAt = Full();
  noAt[0] = '#';
  std::string lateBlank = Full();
  lateBlank.replace(74, 1, " ");  // X's second digit: "7 " reads as 7
  const Case cases[] = {
      {Full(), "", ""},
      {Full() + "\r", "", ""},
      {Full() + "trailing text", "", ""},
      {"RING\r", "@ time A-X", "先頭が@でない、0と読んだ欄：時間 A–X"},
      {std::string(4, '\0'), "@ time A-X", "先頭が@でない、0と読んだ欄：時間 A–X"},
      {"@01A\r", "A-X", "0と読んだ欄：A–X"},
      {"@10A80", "B-X", "0と読んだ欄：B–X"},
      {Full().substr(0, 69), "W X", "0と読んだ欄：W X"},
      {Full("G0"), "time", "0と読んだ欄：時間"},
      {noAt, "@", "先頭が@でない"},
      {lateBlank, "X=07", "0と読んだ欄：X=07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const PoseLineProblems p = CheckPoseLine(c.line);
    // A line counts as having a problem exactly when its list of names is non-empty, so each clean
    // case pairs false with "".
    EXPECT_EQ(p.Any(), std::string(c.names) != "");
    EXPECT_EQ(PoseLineProblemNames(p), c.names);
    EXPECT_EQ(PoseLineProblemText(p), c.text);
  }
}

}  // namespace
}  // namespace marlu
