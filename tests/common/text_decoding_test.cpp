// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/text_decoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/case_names.h"

namespace marlu {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string text;  // UTF-8
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTextBytesTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTextBytesTest, GivesUtf8) {
  EXPECT_EQ(DecodeTextBytes(GetParam().bytes), GetParam().text);
}

// "ポーズ１ (pose 1)" and a pose line, as a motion file may come.
const std::string kPoseUtf8 =
    "\xE3\x83\x9D\xE3\x83\xBC\xE3\x82\xBA\xEF\xBC\x91 (pose 1)\r\n@30A80,+00!00\r\n";
const std::string kPoseSjis = "\x83\x7C\x81\x5B\x83\x59\x82\x50 (pose 1)\r\n@30A80,+00!00\r\n";
const std::string kReplacement = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTextBytesTest,
    ::testing::Values(
        DecodeCase{"Empty", "", ""}, DecodeCase{"Utf8KeptAsItIs", kPoseUtf8, kPoseUtf8},
        DecodeCase{"ByteOrderMarkDropped", "\xEF\xBB\xBF" + kPoseUtf8, kPoseUtf8},
        DecodeCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", ""},
        DecodeCase{"ShiftJis", kPoseSjis, kPoseUtf8},
        // CP932's own mappings: wave dash as FULLWIDTH TILDE, NEC circled one, IBM small roman
        // one, 0x5C as backslash, half-width katakana.
        DecodeCase{"WindowsCodePage", "\x81\x60\x87\x40\xFA\x40\x5C\xB1\xDF",
                   "\xEF\xBD\x9E\xE2\x91\xA0\xE2\x85\xB0\\\xEF\xBD\xB1\xEF\xBE\x9F"},
        // Control characters stay what they are, the end-of-file mark of old editors included.
        DecodeCase{"ControlCharacters", "\x82\xA0\x1A\x1C\x7F\x09", "\xE3\x81\x82\x1A\x1C\x7F\x09"},
        // Neither UTF-8 nor CP932: single bytes no table maps and a lone lead byte at the end.
        DecodeCase{"BytesNoTableMaps", "@30A80,+01!00\r\n\xFF\xFD\x80\xA0\x81",
                   "@30A80,+01!00\r\n" + kReplacement + kReplacement + kReplacement + kReplacement +
                       kReplacement},
        // A lead byte before the line ending does not take the line ending with it.
        DecodeCase{"LeadByteBeforeLineEnd", "\x82\r\n@3\r\n", kReplacement + "\r\n@3\r\n"},
        // An unassigned pair gives up its lead byte only; the second byte is read again.
        DecodeCase{"UnassignedPair", "\x85\x40\x82\xA0", kReplacement + "@\xE3\x81\x82"},
        // Sequences that look like UTF-8 but are not well-formed are read as CP932.
        DecodeCase{"OverlongUtf8", "\xC0\xAF", "\xEF\xBE\x80\xEF\xBD\xAF"},
        DecodeCase{"Utf8Surrogate", "\xED\xA0\x80", "\xE6\x81\x9D" + kReplacement}),
    testing::CaseName());

struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class IsValidUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(IsValidUtf8Test, Decides) { EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid); }

INSTANTIATE_TEST_SUITE_P(Cases, IsValidUtf8Test,
                         ::testing::Values(Utf8Case{"Ascii", "@30A80,+00!00\r\n", true},
                                           Utf8Case{"EachLength", "\x7F\xC2\x80\xEF\xBF\xBF", true},
                                           Utf8Case{"LastCodePoint", "\xF4\x8F\xBF\xBF", true},
                                           Utf8Case{"OverlongTwo", "\xC1\xBF", false},
                                           Utf8Case{"OverlongThree", "\xE0\x9F\xBF", false},
                                           Utf8Case{"OverlongFour", "\xF0\x8F\xBF\xBF", false},
                                           Utf8Case{"Surrogate", "\xED\xBF\xBF", false},
                                           Utf8Case{"PastLastCodePoint", "\xF4\x90\x80\x80", false},
                                           Utf8Case{"LeadF5", "\xF5\x80\x80\x80", false},
                                           Utf8Case{"CutShort", "ab\xE3\x83", false},
                                           Utf8Case{"StrayContinuation", "a\x80", false},
                                           Utf8Case{"LeadWithoutContinuation",
                                                    "\xE3"
                                                    "a\x83",
                                                    false}),
                         testing::CaseName());

struct EncodeCase {
  const char* name;
  std::string text;   // UTF-8
  std::string bytes;  // CP932; empty with `unwritable` set: refused
  std::string unwritable;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncodeCp932Test : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeCp932Test, GivesTheBytesOrNamesWhatItCannotWrite) {
  std::string unwritable;
  const std::optional<std::string> bytes = EncodeCp932(GetParam().text, &unwritable);
  EXPECT_EQ(unwritable, GetParam().unwritable);
  if (!GetParam().unwritable.empty()) {
    EXPECT_FALSE(bytes) << "a character it lacks is never replaced by another";
    return;
  }
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, GetParam().bytes);
  EXPECT_EQ(DecodeTextBytes(*bytes), GetParam().text) << "reads back as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeCp932Test,
    ::testing::Values(
        EncodeCase{"Empty", "", "", ""},
        EncodeCase{"AsciiAsItIs", "@30A80,+00!00\r\n", "@30A80,+00!00\r\n", ""},
        EncodeCase{"PoseNote", kPoseUtf8, kPoseSjis, ""},
        // The code page's own mappings read above, written back to the same bytes.
        EncodeCase{"WindowsCodePage", "\xEF\xBD\x9E\xE2\x91\xA0\\\xEF\xBD\xB1\xEF\xBE\x9F",
                   "\x81\x60\x87\x40\x5C\xB1\xDF", ""},
        // An emoji and a Hangul syllable: neither is in the code page; each named once.
        EncodeCase{"NotInTheCodePage", "a\xF0\x9F\x98\x80\xEA\xB0\x80\xF0\x9F\x98\x80\xE3\x81\x82",
                   "", "\xF0\x9F\x98\x80\xEA\xB0\x80"},
        // What an unreadable byte was read as cannot be written back as any byte.
        EncodeCase{"ReplacementCharacter", "x" + kReplacement, "", kReplacement}),
    testing::CaseName());

}  // namespace
}  // namespace marlu
