// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/motion_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/numtext.h"
#include "support/case_names.h"
#include "support/pose_lines.h"

namespace marlu {
namespace {

using testing::UniformPoseLine;

// `pose` with every channel character replaced by `letter`.
std::string WithLetters(const std::string& pose, const std::string& letter) {
  // Keeps the first three characters (the '@' and the time field), then rebuilds each complete
  // three-character group from `letter` and that group's two digits; a trailing group shorter than
  // three characters is dropped. Sizes count bytes, so a multi-byte `letter` lengthens the result
  // while every digit keeps its place counted in characters.
  std::string out = pose.substr(0, 3);
  for (std::size_t at = 3; at + 3 <= pose.size(); at += 3) out += letter + pose.substr(at + 1, 2);
  return out;
}

// ---- ConvMotionLine ----

struct ConvCase {
  const char* name;
  std::string pose;
  std::string line;
};

void PrintTo(const ConvCase& c, std::ostream* os) { *os << c.name; }

// The fixture's table is default-constructed, and every case below expects the digits to come out
// unchanged, so these cases test only how ConvMotionLine handles the text.
class ConvMotionLineTest : public ::testing::TestWithParam<ConvCase> {
 protected:
  ChannelTable table_;
};

TEST_P(ConvMotionLineTest, Converts) {
  EXPECT_EQ(ConvMotionLine(table_, GetParam().pose), GetParam().line);
}

// Output is rebuilt from positions. Channel letters are written A, B, C in order whatever stood
// there. The time field is copied as it is, so "0a" stays lower case. Digits are upper-cased and
// read up to the first character that isn't one, so " 8" and "8 " both give 08 and "xx" gives 00.
// A group without its two digits is dropped, so "@30A8" gives just "@30".
INSTANTIATE_TEST_SUITE_P(
    Texts, ConvMotionLineTest,
    ::testing::Values(
        ConvCase{"Empty", "", ""}, ConvCase{"OneChar", "@", "@"}, ConvCase{"TwoChars", "@3", "@3"},
        ConvCase{"TimeOnly", "@30", "@30"}, ConvCase{"FourChars", "@30A", "@30"},
        ConvCase{"FiveChars", "@30A8", "@30"},
        // The channel character is not read: channel 1 is named "A" whatever stood there.
        ConvCase{"OneChannel", "@30Z8f", "@30A8F"},
        ConvCase{"LowerCaseDigits", "@0aAffBc3Cxx", "@0aAFFBC3C00"},
        ConvCase{"BlankAndShortDigit", "@10A 8B8 C  ", "@10A08B08C00"},
        ConvCase{"TrailingPartialGroup", "@10A80B", "@10A80"},
        ConvCase{"FullLine", UniformPoseLine("30", 0x80), UniformPoseLine("30", 0x80)},
        // Groups past channel 24 are dropped.
        ConvCase{"PastChannel24", UniformPoseLine("30", 0x12) + "Y34Z56",
                 UniformPoseLine("30", 0x12)},
        // Positions count characters: a full-width channel character shifts nothing.
        ConvCase{"FullWidthChannelCharacter", "@10Ａ10B10C10", "@10A10B10C10"},
        ConvCase{"FullWidthEveryChannel", WithLetters(UniformPoseLine("30", 0x5A), "Ｚ"),
                 UniformPoseLine("30", 0x5A)},
        ConvCase{"OtherWidthsOfCharacters", "@10é10ｱ10😀10", "@10A10B10C10"},
        // A character outside ASCII is no digit: reading stops there.
        ConvCase{"FullWidthDigit", "@10A１0B2Ａ", "@10A00B02"},
        // The time's characters go on as one byte each, so the fields after them keep their place.
        ConvCase{"FullWidthInTime", "@Ａ1A80B40", "@?1A80B40"},
        ConvCase{"ShortTextWithFullWidth", "@Ａ", "@?"},
        ConvCase{"InvalidBytesCountOneEach",
                 "@10\xFF"
                 "10\xFE"
                 "20\x80"
                 "30",
                 "@10A10B20C30"}),
    testing::CaseName());

TEST(ConvMotionLine, ServoPositionsThroughTheChannelTable) {
  ChannelTable table;
  table.Reverse[4] = -1;
  table.Trim[4] = 2;
  table.Trim[1] = -3;
  table.Trim[2] = 5;
  // Channel 2 goes past 255 and carries only its low 8 bits.
  std::string line = ConvMotionLine(table, "@30A00BFEC10D30");
  // Traced: channel 1 is 0x00 with trim -3, giving -3 and low byte FD. Channel 2 is 0xFE with trim
  // 5, giving 259 and low byte 03. Channel 3 passes as 10. Channel 4 is reversed with trim 2: 255
  // - 0x30 + 2 = 209 = D1.
  EXPECT_EQ(line, "@30AFDB03C10DD1");
}

TEST(ConvMotionLine, AllChannelsReversedWithTrim) {
  ChannelTable table;
  for (int n = 1; n <= kChannels; ++n) {
    table.Reverse[n] = -1;
    table.Trim[n] = static_cast<std::int16_t>(n);
  }
  std::string line = ConvMotionLine(table, UniformPoseLine("30", 0x80));
  // A full line is '@', two time characters and 24 three-character groups: 3 + 72 = 75. When
  // reversed, each field is 255 minus the logical value plus the trim; for example, channel 1
  // gives 0x7F + 1 = 0x80.
  ASSERT_EQ(line.size(), 75u);
  for (int n = 1; n <= kChannels; ++n) {
    EXPECT_EQ(ReadHexField(line, static_cast<std::size_t>(3 * n + 1)), 255 - 0x80 + n) << n;
  }
}

// ---- ReadMotionTable ----

struct Row {
  std::string pose;
  int step;
  int stop;
};

// Collects rows up to the first empty pose, so the comparison covers exactly the rows that were
// read.
std::vector<Row> Rows(const MotionTable& table) {
  std::vector<Row> rows;
  for (const MotionRow& row : table) {
    if (row.pose.empty()) break;
    rows.push_back({row.pose, row.step, row.stop});
  }
  return rows;
}

bool operator==(const Row& a, const Row& b) {
  return a.pose == b.pose && a.step == b.step && a.stop == b.stop;
}

void PrintTo(const Row& r, std::ostream* os) {
  *os << "{\"" << r.pose << "\", " << r.step << ", " << r.stop << "}";
}

struct ReadCase {
  const char* name;
  std::string text;
  std::vector<Row> rows;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadMotionTableTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadMotionTableTest, Reads) {
  MotionTable table = ReadMotionTable(GetParam().text);
  EXPECT_EQ(Rows(table), GetParam().rows);
  // Every row past the expected ones must stay empty, so no line after an ending line (a blank
  // line, a comment, a line without '@') can slip into the table.
  for (std::size_t r = GetParam().rows.size(); r < table.size(); ++r) {
    EXPECT_TRUE(table[r].pose.empty()) << r;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadMotionTableTest,
    ::testing::Values(
        ReadCase{"Empty", "", {}},
        ReadCase{
            "CrLf", "@10A80,+01!00\r\n@20A40,-01!05\r\n", {{"@10A80", 1, 0}, {"@20A40", -1, 5}}},
        ReadCase{"LoneCr", "@10A80,+01!00\r@20A40,+00!00\r", {{"@10A80", 1, 0}, {"@20A40", 0, 0}}},
        ReadCase{"LoneLf", "@10A80,+01!00\n@20A40,+00!00\n", {{"@10A80", 1, 0}, {"@20A40", 0, 0}}},
        ReadCase{"MixedEnds",
                 "@1,1!0\n@2,2!0\r\n@3,3!0\r@4,4!0",
                 {{"@1", 1, 0}, {"@2", 2, 0}, {"@3", 3, 0}, {"@4", 4, 0}}},
        ReadCase{"LastLineWithoutEnd",
                 "@10A80,+01!00\r\n@20A40,+00!1A",
                 {{"@10A80", 1, 0}, {"@20A40", 0, 26}}},
        ReadCase{"SecondLineWithoutAt",
                 "@10A80,+01!00\r\n 20A40,+00!00\r\n@30,+00!00\r\n",
                 {{"@10A80", 1, 0}}},
        ReadCase{"EmptyLineEnds", "@10A80,+01!00\r\n\r\n@20A40,+00!00\r\n", {{"@10A80", 1, 0}}},
        ReadCase{"CommentEnds", "@10A80,+01!00\r\n' comment\r\n", {{"@10A80", 1, 0}}},
        ReadCase{"FirstLineNotMotion", "motion\r\n@10A80,+01!00\r\n", {}},
        ReadCase{"TwoCommasEnd", "@10A80,+01!00\r\n@20A40,+01,!00\r\n", {{"@10A80", 1, 0}}},
        ReadCase{"NoCommaEnds", "@10A80,+01!00\r\n@20A40+01!00\r\n", {{"@10A80", 1, 0}}},
        ReadCase{"NoBang", "@10A80,+01\r\n", {{"@10A80", 1, 0}}},
        ReadCase{"BangOnlyBeforeComma", "@10!A80,-02\r\n", {{"@10!A80", -2, 0}}},
        ReadCase{"EmptyStepAndStop", "@10A80,!\r\n", {{"@10A80", 0, 0}}},
        ReadCase{"StopEndsAtNextBang", "@10A80,+01!1A!77\r\n", {{"@10A80", 1, 26}}},
        ReadCase{
            "StepForms",
            "@1,+01!0\r\n@2,-03!0\r\n@3,2.5!0\r\n@4,3.5!0\r\n@5, 7 !0\r\n@6,x!0\r\n",
            {{"@1", 1, 0}, {"@2", -3, 0}, {"@3", 2, 0}, {"@4", 4, 0}, {"@5", 7, 0}, {"@6", 0, 0}}},
        ReadCase{"StopForms",
                 "@1,1!1A\r\n@2,1!1ff\r\n@3,1! 0c\r\n@4,1!g1\r\n@5,1!\r\n",
                 {{"@1", 1, 26}, {"@2", 1, 511}, {"@3", 1, 12}, {"@4", 1, 0}, {"@5", 1, 0}}},
        ReadCase{"HugeValuesClamped",
                 "@1,99999!FFFFFFFFFFFFFFFFFFFF\r\n@2,-99999.5!8000\r\n",
                 {{"@1", 32767, 32767}, {"@2", -32768, 32767}}},
        ReadCase{"PoseTextWithFullWidthCharacters",
                 "@10Ａ10Ｂ10,+01!1A\r\n@20ｱ40,-01!00\r\n",
                 {{"@10Ａ10Ｂ10", 1, 26}, {"@20ｱ40", -1, 0}}},
        ReadCase{"StepStopsAtTheExponent",
                 "@1,+1E1!00\r\n@2,-2e3!1e\r\n@3,2.5E1!0\r\n",
                 {{"@1", 1, 0}, {"@2", -2, 30}, {"@3", 2, 0}}}),
    testing::CaseName());

// Of 300 lines, only the first 256 reach the table. Index 255 holds the line "@255", because the
// numbers are written in decimal, so every pose here is distinct.
TEST(ReadMotionTable, StopsAfter256Rows) {
  std::string text;
  for (int r = 0; r < 300; ++r) text += "@" + std::to_string(r) + ",+01!00\r\n";
  MotionTable table = ReadMotionTable(text);
  EXPECT_EQ(table[0].pose, "@0");
  EXPECT_EQ(table[255].pose, "@255");
  EXPECT_EQ(table[255].step, 1);
}

}  // namespace
}  // namespace marlu
