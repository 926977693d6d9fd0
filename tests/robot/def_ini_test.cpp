// SPDX-License-Identifier: GPL-3.0-or-later
#include "robot/def_ini.h"

#include <gtest/gtest.h>

#include <array>

#include "support/fake_toolkit.h"
#include "support/folder_files.h"
#include "support/pose_lines.h"

namespace marlu {
namespace {

// Three header lines (which look like channel lines, to show they are skipped), then 24 channel
// lines; `lines` replaces channel n's line where given.
std::string MakeIni(const std::array<std::string, 25>& lines = {}, const char* eol = "\r\n") {
  // Each line gets eol, so any of the line endings the parser accepts can be built; lines[0] is
  // never read.
  std::string text;
  // With three header lines, channel n stands on file line n + 3.
  for (int i = 0; i < 3; ++i) text += std::string("1,,FF,9,,,,header") + eol;
  for (int n = 1; n <= 24; ++n) {
    // A channel line with no replacement reads direction 0, home 80, trim 0 and the name ch plus
    // its number.
    std::string line = lines[n].empty() ? "0,x,80,0,,,,ch" + std::to_string(n) : lines[n];
    text += line + eol;
  }
  return text;
}

// Only index n is filled; every other channel keeps its default line.
std::array<std::string, 25> With(int n, std::string line) {
  std::array<std::string, 25> lines{};
  lines[n] = std::move(line);
  return lines;
}

// With every home at 80 and trim 0, each channel's neutral and current position is 128, and the
// first pose line is the 75-character uniform line with time 01.
TEST(ParseDefIni, PlainFileGivesNeutralPoseAndNames) {
  ChannelTable t;
  std::string error;
  auto ini = ParseDefIni(MakeIni(), t, error);
  ASSERT_TRUE(ini);
  EXPECT_EQ(ini->firstPoseLine, testing::UniformPoseLine("01", 0x80));
  EXPECT_EQ(ini->firstPoseLine.size(), 75u);
  ASSERT_EQ(ini->axisNames.size(), 24u);
  EXPECT_EQ(ini->axisNames[0], "ch1");
  for (int n = 1; n <= 24; ++n) {
    EXPECT_EQ(t.NeutralPos[n], 128);
    EXPECT_EQ(t.CurrentPos[n], 128);
  }
}

// The first field's last character decides the direction, the third field's last two characters
// are the hex home, and the fourth is a decimal trim. Neutral is the home, mirrored to 255 minus
// it when reversed, plus the trim: 0x3C + 2 = 62.
TEST(ParseDefIni, ChannelFields) {
  struct Case {
    const char* line;
    int reverse;
    int trim;
    int neutral;
    // The two pose-line digits expected for the channel.
    const char* hex;
  } cases[] = {
      {"1,,80,0", -1, 0, 127, "7F"},   // reversed: 255 - 128
      {"0,,80,0", 0, 0, 128, "80"},    // "0" is normal
      {"a,,80,0", 0, 0, 128, "80"},    // a letter is normal
      {"1 ,,80,0", 0, 0, 128, "80"},   // only the last character counts
      {",,80,0", 0, 0, 128, "80"},     // an empty first field is normal
      {"21,,80,0", -1, 0, 127, "7F"},  // last character 1
      {"0,,3C,2", 0, 2, 62, "3E"},
      {"0,,3C,-3", 0, -3, 57, "39"},
      {"0,,3C,2.5", 0, 2, 62, "3E"},  // halves to even
      {"0,,3C,3.5", 0, 4, 64, "40"},
      {"0,,3C,abc", 0, 0, 60, "3C"},   // letters read as 0
      {"0,,3C,1E1", 0, 10, 70, "46"},  // the trim takes an exponent
      {"0,,0x80,0", 0, 0, 128, "80"},  // last two characters
      {"0,,F,0", 0, 0, 15, "0F"},      // one character
      {"0,,x8,0", 0, 0, 0, "00"},      // the first of two is no digit
      {"0,,7f,0", 0, 0, 127, "7F"},
      {"0,,FF,5", 0, 5, 260, "04"},             // past 255: not corrected, low 8 bits written
      {"0,,,0", 0, 0, 0, "00"},                 // empty home field
      {"0,,80,99999", 0, 32767, -32641, "7F"},  // a trim past 16 bits is held at its limit
  };
  // A fresh table for each case, so no value from an earlier line remains.
  for (const Case& c : cases) {
    ChannelTable t;
    std::string error;
    auto ini = ParseDefIni(MakeIni(With(5, c.line)), t, error);
    ASSERT_TRUE(ini) << c.line << ": " << error;
    EXPECT_EQ(t.Reverse[5], c.reverse) << c.line;
    EXPECT_EQ(t.Trim[5], c.trim) << c.line;
    // For trim 99999 the trim is held at 32767, and 128 + 32767 = 32895 appears in NeutralPos as
    // -32641, whose low byte 7F is what the pose line shows.
    EXPECT_EQ(t.NeutralPos[5], c.neutral) << c.line;
    EXPECT_EQ(t.CurrentPos[5], c.neutral) << c.line;
    // The pose line is "@", two time digits, then three characters per channel, a letter and two
    // hex digits, so channel 5's digits start at 3·5 + 1 = 16.
    EXPECT_EQ(ini->firstPoseLine.substr(3 * 5 + 1, 2), c.hex) << c.line;
  }
}

TEST(ParseDefIni, ValuesNotTakenAsWrittenAreNamedWithFileAndLine) {
  struct Case {
    const char* line;
    int reverse;
    int trim;
    const char* note;  // empty: nothing to say
  } cases[] = {
      {"0,,80,0", 0, 0, ""},
      {"1,,80,-32768", -1, -32768, ""},
      {" 1,,80,0", -1, 0, ""},  // blanks before a single character read as written
      {",,80,0", 0, 0, ""},
      {"0,,80,99999999999999999999", 0, 32767,
       "DEF.INI:8: the trim 99999999999999999999 is beyond -32768 to 32767 and is taken as 32767"},
      {"0,,80,-40000", 0, -32768,
       "DEF.INI:8: the trim -40000 is beyond -32768 to 32767 and is taken as -32768"},
      {"9999999999999999,,80,0", -1, 0,
       "DEF.INI:8: the direction 9999999999999999 is more than one character; only its last is "
       "read, and it is taken as reversed"},
      {"10,,80,0", 0, 0,
       "DEF.INI:8: the direction 10 is more than one character; only its last is read, and it is "
       "taken as normal"},
      {"1 ,,80,0", 0, 0,
       "DEF.INI:8: the direction 1  is more than one character; only its last is read, and it is "
       "taken as normal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ChannelTable t;
    std::string error;
    auto ini = ParseDefIni(MakeIni(With(5, c.line)), t, error);
    ASSERT_TRUE(ini) << error;
    EXPECT_EQ(t.Reverse[5], c.reverse) << "taken as before";
    EXPECT_EQ(t.Trim[5], c.trim) << "taken as before";
    const std::vector<std::string> said =
        *c.note == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.note};
    // notes must hold exactly the expected note, or nothing at all.
    EXPECT_EQ(ini->notes, said);
  }
}

// A line of seven fields has no name field, so axisNames has 23 entries and channel 3's name moves
// to index 1, while channelNames stays indexed by channel.
TEST(ParseDefIni, SevenFieldsGiveNoNameSoLaterNamesMoveUp) {
  ChannelTable t;
  std::string error;
  auto ini = ParseDefIni(MakeIni(With(2, "0,,80,0,,,")), t, error);
  ASSERT_TRUE(ini);
  ASSERT_EQ(ini->axisNames.size(), 23u);
  EXPECT_EQ(ini->axisNames[1], "ch3");
  // By channel, every name stays where its line stands.
  for (int n = 1; n <= 24; ++n) {
    EXPECT_EQ(ini->channelNames[n], n == 2 ? "" : "ch" + std::to_string(n)) << n;
  }
  EXPECT_EQ(ini->channelNames[0], "") << "index 0 carries no channel";
}

// The eighth field is kept whole, blanks and all, and the fields after it are dropped.
TEST(ParseDefIni, NameTakenWholeWithBlanksAndJapanese) {
  ChannelTable t;
  std::string error;
  auto ini = ParseDefIni(MakeIni(With(1, "0,,80,0,,,, 左股 ,extra")), t, error);
  ASSERT_TRUE(ini);
  EXPECT_EQ(ini->axisNames[0], " 左股 ");
}

// Only the first 27 lines are read, three header and 24 channel lines, so text after them is
// ignored with each of the three line endings.
TEST(ParseDefIni, LineEndingsAndLinesPast27) {
  for (const char* eol : {"\r\n", "\r", "\n"}) {
    ChannelTable t;
    std::string error;
    std::string text = MakeIni(With(24, "1,,80,0,,,,last"), eol) + "garbage,,,\r\nmore\n";
    auto ini = ParseDefIni(text, t, error);
    ASSERT_TRUE(ini) << error;
    EXPECT_EQ(t.Reverse[24], -1);
    EXPECT_EQ(ini->axisNames.back(), "last");
  }
}

TEST(ParseDefIni, ShortFileAndShortLinesNameTheLine) {
  ChannelTable t;
  std::string error;
  std::string text = MakeIni();
  text.resize(text.find("0,x,80,0,,,,ch10"));  // channels 1 to 9 only: 12 lines
  EXPECT_FALSE(ParseDefIni(text, t, error));
  EXPECT_NE(error.find("DEF.INI"), std::string::npos);
  EXPECT_NE(error.find("13行目"), std::string::npos) << error;

  error.clear();
  EXPECT_FALSE(ParseDefIni(MakeIni(With(7, "0,,80")), t, error));
  EXPECT_NE(error.find("10行目"), std::string::npos) << error;
  // The error ends with a new line and the same closing sentence the missing-file message carries.
  EXPECT_NE(error.find("\nエラーのためアプリケーションを終了します。"), std::string::npos);
}

TEST(ParseDefIni, BytesThatAreNotTextNeverCrash) {
  // The explicit length keeps the embedded zero byte in the line; parsing must still succeed and
  // build a full pose line.
  std::string text = MakeIni(With(3, std::string("\xff\xfe\x80,\0,\xc3,\xe3\x81", 10)));
  ChannelTable t;
  std::string error;
  auto ini = ParseDefIni(text, t, error);
  ASSERT_TRUE(ini);
  EXPECT_EQ(ini->firstPoseLine.size(), 75u);
}

// Each test gets its own temporary folder; files reads from it, and the fake toolkit records the
// messages shown and whether the program was ended.
class ReadDefIniTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.Valid()); }

  testing::TempFolder dir;
  testing::FolderFiles files{dir.Utf8()};
  testing::FakeToolkit toolkit;
  ChannelTable table;

  // Reads the file back, so a test never runs against a file that was not written as given.
  void Write(const std::string& bytes) {
    dir.Write("DEF.INI", bytes);
    ASSERT_EQ(dir.Read("DEF.INI"), bytes);
  }
};

// Without DEF.INI, ReadDefIni shows exactly one message and ends the program.
TEST_F(ReadDefIniTest, MissingFileShowsMessageAndEnds) {
  EXPECT_FALSE(ReadDefIni(toolkit, files, table));
  ASSERT_EQ(toolkit.messages.size(), 1u);
  EXPECT_EQ(toolkit.messages[0],
            "アプリケーションと同じフォルダに初期設定ファイル（DEF.INI）を用意してください。\n"
            "エラーのためアプリケーションを終了します。");
  EXPECT_TRUE(toolkit.ended);
}

TEST_F(ReadDefIniTest, ShortFileShowsMessageNamingTheLineAndEnds) {
  Write("header\r\nheader\r\nheader\r\n0,,80,0\r\n");
  EXPECT_FALSE(ReadDefIni(toolkit, files, table));
  ASSERT_EQ(toolkit.messages.size(), 1u);
  EXPECT_NE(toolkit.messages[0].find("DEF.INI）の5行目"), std::string::npos) << toolkit.messages[0];
  EXPECT_TRUE(toolkit.ended);
}

TEST_F(ReadDefIniTest, ShiftJisNamesReadLikeUtf8) {
  // "腰" in Shift-JIS is 0x8D 0x98.
  Write(MakeIni(With(21, "0,,80,0,,,,\x8d\x98")));
  // The Shift-JIS name is read into UTF-8 text with no message and no end.
  auto ini = ReadDefIni(toolkit, files, table);
  ASSERT_TRUE(ini);
  EXPECT_EQ(ini->axisNames[20], "腰");
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_FALSE(toolkit.ended);
}

}  // namespace
}  // namespace marlu
