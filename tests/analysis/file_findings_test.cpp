// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing unread passes: every motion line the player does not play, every field it reads other
// than written, and every step or stop target that leads out of the file is a finding of kind
// `file` on its line; a loop the player never leaves is a finding of kind `loop`.
#include "analysis/file_findings.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/finding_text.h"
#include "support/plausible_motions.h"

namespace marlu {
namespace {

using testing::HandRowText;

const std::string kCalm = HandRowText("30", {}, ",+01!00");
const std::string kLast = HandRowText("30", {}, ",+00!00");
const std::string kArmIn = HandRowText("30", {{7, 0xD8}}, ",+00!00");

struct Case {
  const char* name;
  std::string text;
  int line;            // where the finding is
  const char* reason;  // its cause
  const char* says;    // part of its text
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string Lines(std::initializer_list<std::string> lines, const char* end = "\r\n") {
  std::string text;
  for (const std::string& l : lines) text += l + end;
  return text;
}

class ReadingFindingsTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReadingFindingsTest, NamesTheLineAndWhy) {
  const Case& c = GetParam();
  const MotionTable motions = ReadMotionTable(c.text);
  const std::vector<RowFinding> found = ReadingFindings(c.text, motions);
  std::string all;
  for (const RowFinding& r : found)
    all += std::to_string(r.row + 1) + ": " + r.finding.detail + "\n";
  ASSERT_EQ(found.size(), 1u) << all;
  EXPECT_EQ(found[0].finding.kind, FindingKind::File);
  EXPECT_EQ(SeverityOf(found[0].finding), Severity::Error);
  EXPECT_EQ(found[0].row + 1, c.line) << all;
  EXPECT_EQ(found[0].finding.reason, c.reason) << all;
  EXPECT_NE(FindingText(found[0].finding).find(c.says), std::string::npos) << all;
}

std::string Rows(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += HandRowText("01", {}, ",+00!00") + "\r\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadingFindingsTest,
    ::testing::Values(
        Case{"BlankLineBeforeARow", Lines({kCalm, "", kArmIn}), 2, "unread", "空行"},
        Case{"CommentBeforeARow", Lines({kCalm, "; arm in", kArmIn}), 2, "unread",
             "動作行ではない行"},
        // A CR before the CR LF ends a line of its own: an empty one.
        Case{"DoubledCarriageReturn", Lines({kCalm, kArmIn}, "\r\r\n"), 2, "unread", "空行"},
        Case{"RowWithTwoCommas", Lines({kCalm, kArmIn + ",x"}), 2, "unread", "「,」が 2 個以上"},
        Case{"PastRow256", Rows(300), 257, "past_256", "44 行は読まれません"},
        Case{"ShortRow", Lines({kCalm, "@30A80B80C80,+00!00"}), 2, "short_pose", "D〜X は 0"},
        Case{"GarbageInTheFields",
             Lines({kCalm, "@3x" + kCalm.substr(3, 3) + "B@8" + kCalm.substr(9, 66) + ",+00!00"}),
             2, "bad_field", "時間「3x」→03、B「@8」→00"},
        Case{"StepPastTheEnd", Lines({HandRowText("30", {}, ",+300!00"), kLast}), 1, "step_outside",
             "+300 はファイルの外"},
        Case{"StepBeforeTheStart", Lines({kCalm, HandRowText("30", {}, ",-5!00")}), 2,
             "step_outside", "-5 はファイルの外"},
        Case{"StopTargetOutside", Lines({HandRowText("30", {}, ",+01!FF"), kLast}), 1,
             "stop_outside", "256 行目はファイルの外"},
        Case{"UnreadableStep", Lines({HandRowText("30", {}, ",next!00")}), 1, "bad_step",
             "読めません"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ReadingFindings, ATidyFileAndTrailingBlankLinesSayNothing) {
  const std::string text = Lines({kCalm, kLast, "", "; the end"});
  EXPECT_TRUE(ReadingFindings(text, ReadMotionTable(text)).empty());
}

// Rows 0-2 loop back to row 1 with no stop target anywhere: whatever the repeats, it never ends.
TEST(LoopFindings, ALoopWithoutAStopTargetNeverEnds) {
  ChannelTable table;
  for (int n = 1; n <= kChannels; ++n) table.NeutralPos[n] = 0x80;
  const PostureModel model(RobotDescription{}, table.NeutralPos);
  const std::string endless = Lines({kCalm, kCalm, HandRowText("30", {}, ",-01!00")});
  const std::string leaves =
      Lines({kCalm, HandRowText("30", {}, ",+01!03"), HandRowText("30", {}, ",-01!00"), kLast});
  for (int repeats : {1, 3}) {
    const FileCheck check = CheckMotionTable(model, table, ReadMotionTable(endless), repeats, 60);
    ASSERT_EQ(check.findings.size(), 1u) << repeats;
    const RowFinding& loop = check.findings[0];
    EXPECT_EQ(loop.finding.kind, FindingKind::Loop);
    EXPECT_EQ(loop.row, 2) << "the row whose step goes back";
    EXPECT_EQ(loop.finding.target, 1);
    EXPECT_EQ(FindingText(loop.finding), "終わらないループ：2 行目へ戻り続けます");
    EXPECT_EQ(SeverityOf(loop.finding), Severity::Error);
    EXPECT_TRUE(
        CheckMotionTable(model, table, ReadMotionTable(leaves), repeats, 60).findings.empty());
  }
}

}  // namespace
}  // namespace marlu
