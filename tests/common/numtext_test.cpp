// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace marlu {
namespace {

// ReadDecimal skips leading whitespace, takes an optional sign and skips spaces between digits ("1
// 2" gives 12, "- 6" gives -6). It stops at the first other character, so "12,5" gives 12 and
// "0x80" gives 0. Text with no digits reads as 0, and an exponent marker with nothing usable after
// it is ignored, so "1e+" gives 1.
TEST(ReadDecimal, LenientForms) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"2.5", 2.5},  {" -3", -3},    {"+4", 4}, {"1 2", 12}, {"\t7\n", 7},
      {"abc", 0},    {"", 0},        {"-", 0},  {".5", 0.5}, {"-.25x", -0.25},
      {"1e3", 1000}, {"1E-2", 0.01}, {"1e", 1}, {"1e+", 1},  {"3.5abc", 3.5},
      {"12,5", 12},  {"0x80", 0},    {"5.", 5}, {"- 6", -6}, {"1e-99999", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ReadDecimal(c.text), c.value) << c.text;
  // An exponent beyond double's range gives infinity rather than a clamped value, just as
  // "1e-99999" above underflows to 0.
  EXPECT_TRUE(std::isinf(ReadDecimal("1e99999")));
  // Correct rounding: the shortest text of a single reads back as that single.
  EXPECT_EQ(static_cast<float>(ReadDecimal("-12.705882")), -12.705882f);
}

// With Exponent::NotRead the reading stops at an E of either case, so "-2.5E-1" gives -2.5 and
// "1e99999" gives 1 instead of infinity; a text that starts with E reads as 0.
TEST(ReadDecimal, WithoutExponentReadingStopsAtTheE) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"+1E1!00", 1}, {"1e3", 1},  {"-2.5E-1", -2.5}, {" 7 e 2", 7}, {"+03", 3},
      {"E5", 0},      {"1.e2", 1}, {"-.5e9", -0.5},   {"12,5", 12},  {"1e99999", 1},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ReadDecimal(c.text, Exponent::NotRead), c.value) << c.text;
  }
  // The same text read with Exponent::Read goes on through "E1" and only stops at "!", giving 1
  // times 10 to the 1.
  EXPECT_DOUBLE_EQ(ReadDecimal("+1E1!00", Exponent::Read), 10);
  // Spaces around the e and before the exponent digits are skipped as well, so " 7 e 2" gives 700.
  EXPECT_DOUBLE_EQ(ReadDecimal(" 7 e 2"), 700) << "reading the exponent stays the default";
}

// ReadHex skips spaces on either side, takes letters of either case and stops at the first non-hex
// character ("1A!" gives 26); a leading "x" or "G" gives 0.
TEST(ReadHex, LenientForms) {
  struct Case {
    const char* text;
    std::int64_t value;
  } cases[] = {{"80", 128},  {"7f", 127}, {"F", 15},   {"x8", 0}, {" 8", 8}, {"8 ", 8},
               {"1FF", 511}, {"", 0},     {"1A!", 26}, {"G1", 0}, {"00", 0}};
  for (const Case& c : cases) EXPECT_EQ(ReadHex(c.text), c.value) << c.text;
  // Past 63 bits the result saturates at the int64 maximum instead of wrapping around.
  EXPECT_EQ(ReadHex("FFFFFFFFFFFFFFFFFFFFFFFF"), std::numeric_limits<std::int64_t>::max());
}

// ReadHexField reads the two characters at pos as one hex byte. A space ends the field ("8 " gives
// 8), and a field running off the end reads only what is there, so "@10A8" at 4 gives 8 and "@10A"
// at 4 gives 0.
TEST(ReadHexField, TwoCharacterFields) {
  struct Case {
    const char* text;
    std::size_t pos;
    int value;
  } cases[] = {{"8F", 0, 143},     {"8f", 0, 143},  {"8 ", 0, 8},   {"  ", 0, 0},    {"G1", 0, 0},
               {"@10A80", 4, 128}, {"@10A8", 4, 8}, {"@10A", 4, 0}, {"xx8F", 2, 143}};
  for (const Case& c : cases) EXPECT_EQ(ReadHexField(c.text, c.pos), c.value) << c.text;
}

// ToInt16 rounds to nearest with ties to even (2.5 to 2, 3.5 to 4, -2.5 to -2), unlike the
// away-from-zero ties of std::round.
TEST(Rounding, HalvesGoToEven) {
  struct Case {
    double in;
    int out;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {14.2, 14}, {-0.4, 0}};
  for (const Case& c : cases) EXPECT_EQ(ToInt16(c.in), c.out) << c.in;
  // Out-of-range values clamp to the int16 limits and NaN gives 0; ToInt32 clamps infinity to its
  // own maximum in the same way.
  EXPECT_EQ(ToInt16(1e9), 32767);
  EXPECT_EQ(ToInt16(-1e9), -32768);
  EXPECT_EQ(ToInt16(std::nan("")), 0);
  EXPECT_EQ(ToInt32(std::numeric_limits<double>::infinity()),
            std::numeric_limits<std::int32_t>::max());
}

// AppendHex2 always appends exactly two digits taken from the low eight bits: 260 is 0x104 and
// gives "04", and -1 gives "ff". The upper flag picks the letter case.
TEST(AppendHex2, LowEightBits) {
  struct Case {
    int value;
    bool upper;
    const char* text;
  } cases[] = {{128, true, "80"}, {5, true, "05"},    {260, true, "04"},
               {-1, false, "ff"}, {171, false, "ab"}, {171, true, "AB"}};
  for (const Case& c : cases) {
    std::string s;
    AppendHex2(s, c.value, c.upper);
    EXPECT_EQ(s, c.text) << c.value;
  }
}

// Whole values come out with no decimal point, which the port list relies on to build names such
// as "COM1".
TEST(NumText, WholeNumbersWithoutPoint) {
  EXPECT_EQ(NumText(1), "1");
  EXPECT_EQ(NumText(9), "9");
  EXPECT_EQ(NumText(2.5), "2.5");
}

}  // namespace
}  // namespace marlu
