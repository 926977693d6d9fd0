// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/text_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace marlu {
namespace {

// OneBytePerChar turns each UTF-8 character, whatever its byte length, into exactly one byte.
// ASCII characters stay as they are, and any other character becomes the replacement byte the
// caller passes. Each malformed byte counts as a character of its own, so the truncated "\xE3\x81"
// gives two replacements.
TEST(OneBytePerChar, EveryCharacterBecomesOneByte) {
  struct Case {
    const char* name;
    std::string text;
    std::string narrow;
  } cases[] = {
      {"Empty", "", ""},
      {"Ascii", "@10A80,+01!00", "@10A80,+01!00"},
      {"TwoByteCharacter", "aéb", "a?b"},
      {"FullWidthLetter", "@10Ａ10", "@10?10"},
      {"HalfWidthKana", "ｱｲ", "??"},
      {"FourByteCharacter", "x😀y", "x?y"},
      {"StrayContinuationByte", "a\x80z", "a?z"},
      {"LoneLeadByte", "a\xC3z", "a?z"},
      {"TruncatedAtTheEnd", "a\xE3\x81", "a??"},
      {"LeadWithoutItsContinuation",
       "\xE3\x81"
       "b",
       "??b"},
      {"ByteNeverInUtf8", "\xFF\xFE", "??"},
      {"ControlCharactersStay", "\t\r\n", "\t\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(OneBytePerChar(c.text, '?'), c.narrow) << c.name;
  EXPECT_EQ(OneBytePerChar("Ａa", '*'), "*a") << "the stand-in is the caller's";
}

// LastChars counts whole UTF-8 characters from the end, so "8ポ" with a count of 2 keeps all four
// bytes. A stray or cut-off byte counts as one character, and a text with fewer characters than
// the count comes back whole.
TEST(LastChars, WholeCharacters) {
  struct Case {
    std::string text;
    std::size_t count;
    std::string last;
  } cases[] = {
      {"0x80", 2, "80"}, {"F", 2, "F"},        {"ポ80", 2, "80"},
      {"8ポ", 2, "8ポ"}, {"a\x80", 1, "\x80"}, {"ab\xE3\x81", 2, "\xE3\x81"},
      {"", 2, ""},       {"😀1", 2, "😀1"},
  };
  for (const Case& c : cases) EXPECT_EQ(LastChars(c.text, c.count), c.last) << c.text;
}

}  // namespace
}  // namespace marlu
