// SPDX-License-Identifier: GPL-3.0-or-later
// The motion editor's cells: numbers read as a cell reads them, a value put into a row's column
// or refused with the reason, the grid a paste carries, and the steps and stop targets of a paste
// re-aimed in its text.
#include "motions/motion_cells.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/pose_lines.h"

namespace marlu {
namespace {

struct NumberCase {
  const char* name;
  const char* text;
  int base;
  std::optional<int> expected;
};

class CellNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(CellNumberTest, ReadsAsACellReadsIt) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(ReadCellNumber(c.text, c.base), c.expected) << "「" << c.text << "」";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CellNumberTest,
    ::testing::Values(NumberCase{"Hex", "7f", 16, 0x7F}, NumberCase{"HexUpper", "FF", 16, 0xFF},
                      NumberCase{"BlanksAround", " \t7f ", 16, 0x7F},
                      NumberCase{"IdeographicSpace", "\u30005\u3000", 16, 5},
                      NumberCase{"NoBreakSpace", "\u00A05", 10, 5}, NumberCase{"Plus", "+5", 16, 5},
                      NumberCase{"Minus", "-03", 10, -3}, NumberCase{"MinusZero", "-0", 16, 0},
                      NumberCase{"HexPrefix", "0x1F", 16, 0x1F},
                      NumberCase{"HexPrefixCapital", "0X1f", 16, 0x1F},
                      NumberCase{"SignThenHexPrefix", "+0x5", 16, 5},
                      NumberCase{"HexPrefixInDecimal", "0x5", 10, std::nullopt},
                      NumberCase{"PrefixAlone", "0x", 16, std::nullopt},
                      NumberCase{"HexDigitInDecimal", "1e", 10, std::nullopt},
                      NumberCase{"BlankInside", "1 2", 16, std::nullopt},
                      NumberCase{"Empty", "", 10, std::nullopt},
                      NumberCase{"SignAlone", "+", 10, std::nullopt},
                      NumberCase{"FullWidthDigit", "\uFF17", 10, std::nullopt},
                      NumberCase{"Largest", "2147483647", 10, INT_MAX},
                      NumberCase{"Smallest", "-2147483648", 10, INT_MIN},
                      NumberCase{"TooLarge", "2147483648", 10, std::nullopt},
                      NumberCase{"FarTooLarge", "99999999999", 10, std::nullopt}),
    testing::CaseName());

TEST(HexCellTest, OneToItsDigitsOfHexAtOrAboveZero) {
  const struct {
    const char* text;
    int digits;
    int expected;
  } cases[] = {{"FF", 2, 0xFF},     {" 0a ", 2, 0x0A}, {"100", 2, -1},   {"", 2, -1},
               {"-1", 2, -1},       {"-0", 2, 0},      {"0x5", 4, 5},    {"0x5", 2, -1},
               {"7FFF", 4, 0x7FFF}, {"zz", 2, -1},     {"\u3000", 2, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(ReadHexCell(c.text, c.digits), c.expected) << "「" << c.text << "」 " << c.digits;
  }
}

TEST(TrimCellTextTest, LosesWhiteSpaceOfAnyScriptAtItsEndsOnly) {
  EXPECT_EQ(TrimCellText(" \t\r\n a b \u3000\u2003"), "a b");
  EXPECT_EQ(TrimCellText("\u3000"), "");
  // A character that only shares bytes with white space stays (U+3001, the ideographic comma).
  EXPECT_EQ(TrimCellText("\u3001"), "\u3001");
  EXPECT_EQ(TrimCellText("\xE3\x80"), "\xE3\x80") << "a cut-off character is no blank";
}

class PutCellTest : public ::testing::Test {
 protected:
  ChannelTable table;
  // Row 01 only asks (too short to move the robot); row 02 steps back to 00.
  MotionDocument doc = MotionDocument::FromText(
      testing::UniformPoseLine("10", 0x40, ",+01!00\r\n") + "@1,+01!00\r\n" +
          testing::UniformPoseLine("10", 0x60, ",-02!01\r\n"),
      table);
  std::array<std::uint8_t, kChannels> home{};

  void SetUp() override {
    ASSERT_EQ(doc.RowCount(), 3);
    home.fill(0x77);
  }
};

TEST_F(PutCellTest, AValueGoesIntoItsColumn) {
  EditRow row = doc.Row(0);
  std::string why;
  ASSERT_TRUE(PutCell(doc, 0, {CellColumn::Kind::Time, 0}, " 21 ", home, row, why));
  EXPECT_EQ(row.time, 0x21);
  ASSERT_TRUE(PutCell(doc, 0, {CellColumn::Kind::Position, 3}, "a0", home, row, why));
  EXPECT_EQ(row.pos[2], 0xA0);
  EXPECT_EQ(row.pos[1], 0x40) << "the other channels stay";
  ASSERT_TRUE(PutCell(doc, 0, {CellColumn::Kind::Step, 0}, "+2", home, row, why));
  EXPECT_EQ(row.step, doc.StepLink(0, 2));
  ASSERT_TRUE(PutCell(doc, 0, {CellColumn::Kind::Stop, 0}, "0x2", home, row, why));
  EXPECT_EQ(row.stop, doc.StopLink(2));
  EXPECT_TRUE(why.empty());
}

TEST_F(PutCellTest, ARowThatOnlyAskedBecomesAPoseFromHome) {
  EditRow row = doc.Row(1);
  ASSERT_FALSE(row.inert.empty());
  std::string why;
  ASSERT_TRUE(PutCell(doc, 1, {CellColumn::Kind::Position, 5}, "10", home, row, why));
  EXPECT_TRUE(row.inert.empty());
  EXPECT_EQ(row.pos[4], 0x10);
  EXPECT_EQ(row.pos[0], 0x77);
  // A step leaves it as it is.
  EditRow asking = doc.Row(1);
  ASSERT_TRUE(PutCell(doc, 1, {CellColumn::Kind::Step, 0}, "-1", home, asking, why));
  EXPECT_FALSE(asking.inert.empty());
}

TEST_F(PutCellTest, AValueThatDoesNotFitIsRefusedWithTheReason) {
  const struct {
    CellColumn column;
    const char* text;
    const char* why;
  } cases[] = {
      {{CellColumn::Kind::Time, 0}, "100", "時間には16進数 00～FF を入力してください：「100」"},
      {{CellColumn::Kind::Position, 2}, "-1", "位置には16進数 00～FF を入力してください：「-1」"},
      {{CellColumn::Kind::Step, 0},
       "32768",
       "次には -32768～+32767 の整数を入力してください：「32768」"},
      {{CellColumn::Kind::Step, 0}, "1f", "次には -32768～+32767 の整数を入力してください：「1f」"},
      {{CellColumn::Kind::Stop, 0}, "8000", "停止には16進数 00～7FFF を入力してください：「8000」"},
      {{CellColumn::Kind::Stop, 0}, " ", "停止には16進数 00～7FFF を入力してください：「 」"},
  };
  for (const auto& c : cases) {
    EditRow row = doc.Row(2);
    std::string why;
    EXPECT_FALSE(PutCell(doc, 2, c.column, c.text, home, row, why)) << c.text;
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(row, doc.Row(2)) << "a refused value changes nothing";
  }
}

TEST(PasteGridTest, LinesOfTabSeparatedValues) {
  const struct {
    const char* text;
    PasteGrid expected;
  } cases[] = {
      {"a\tb\r\nc\n", {{"a", "b"}, {"c"}}},
      {"a\rb\n\r\n", {{"a"}, {"b"}}},
      {"a\n\nb", {{"a"}, {""}, {"b"}}},
      {"\t", {{"", ""}}},
      {"", {{""}}},
      {"\u3000x\t", {{"\u3000x", ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadPasteGrid(c.text), c.expected) << c.text;
}

TEST(PasteGridTest, StepsAndStopTargetsAreReaimedInTheText) {
  // Rows 01-04 of a file copied with their step and stop columns and pasted over rows 00-03 of
  // another: row 01's stop target 09 was left behind and now leads out of the pasted rows, to row
  // 04; the loop's step names a copied row and stays. A line without the link columns, and values
  // that are no numbers, are left as they are.
  PasteGrid grid = {{"80", "+01", "09"}, {"60", " -1 ", "0"}, {"70"}, {"50", "x", "zz"}};
  const std::vector<ReaimedLink> reaimed = ReaimPasteGrid(grid, 1, 2, {1, false}, 0, 4, false);
  const PasteGrid expected = {{"80", "+01", "04"}, {"60", "-01", "00"}, {"70"}, {"50", "x", "zz"}};
  EXPECT_EQ(grid, expected);
  EXPECT_EQ(reaimed, (std::vector<ReaimedLink>{{0, true, 9}}));
  // Without the link columns nothing is read or written.
  PasteGrid values = {{"80", "+01"}};
  EXPECT_TRUE(ReaimPasteGrid(values, -1, -2, {1, false}, 0, 4, false).empty());
  EXPECT_EQ(values, (PasteGrid{{"80", "+01"}}));
}

}  // namespace
}  // namespace marlu
