// SPDX-License-Identifier: GPL-3.0-or-later
// What a partly read motion file leaves out: the line where reading stopped and how many motion
// lines after it the player never sees.
#include "motions/read_report.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_names.h"
#include "support/pose_lines.h"

namespace marlu {
namespace {

// `count` identical motion rows, each stepping +1 and ending in CR LF.
std::string Rows(int count) {
  std::string text;
  for (int r = 0; r < count; ++r) text += testing::UniformPoseLine("10", 0x80, ",+01!00") + "\r\n";
  return text;
}

// `line` is the 1-based line where reading stopped, 0 when the text ran out. `motionLinesLeft`
// counts motion lines after it, and `said` is whether DescribeMotionRead returns any text.
struct ReadCase {
  const char* name;
  std::string text;
  int rows;
  MotionReadReport::Stop stop;
  int line;
  int motionLinesLeft;
  bool said;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadReportTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadReportTest, SaysWhereReadingStoppedAndWhatIsLeft) {
  const ReadCase& c = GetParam();
  const MotionReadReport report = ReportMotionRead(c.text);
  EXPECT_EQ(report.rows, c.rows);
  EXPECT_EQ(report.stop, c.stop);
  EXPECT_EQ(report.line, c.line);
  EXPECT_EQ(report.motionLinesLeft, c.motionLinesLeft);
  const std::string said = DescribeMotionRead(report);
  EXPECT_EQ(!said.empty(), c.said) << said;
  // The line number is looked for only when rows were read and something was said.
  if (c.line > 0 && c.said && c.rows > 0) {
    EXPECT_NE(said.find(std::to_string(c.line) + " 行目"), std::string::npos) << said;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadReportTest,
    ::testing::Values(ReadCase{"WholeFile", Rows(3), 3, MotionReadReport::Stop::End, 0, 0, false},
                      ReadCase{"CommentAtTheEndIsNoLoss", Rows(2) + "; done\r\n", 2,
                               MotionReadReport::Stop::NotMotion, 3, 0, false},
                      ReadCase{"RowsAfterACommentAreSaid", Rows(2) + "; part two\r\n" + Rows(4), 2,
                               MotionReadReport::Stop::NotMotion, 3, 4, true},
                      ReadCase{"RandomBytesHaveNoRows",
                               std::string("\x8f\x02\xff\x10garbage,,\n\x01", 14), 0,
                               MotionReadReport::Stop::NotMotion, 1, 0, true},
                      ReadCase{"PastTheLastOfTheRows", Rows(300), 256, MotionReadReport::Stop::Full,
                               257, 44, true}),
    testing::CaseName());

}  // namespace
}  // namespace marlu
