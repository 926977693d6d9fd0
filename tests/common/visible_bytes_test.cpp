// SPDX-License-Identifier: GPL-3.0-or-later
// The link's bytes made readable: the escapes the transcript and the monitor share.
#include "common/visible_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace marlu {
namespace {

// Undoes VisibleBytes; fails the test on a malformed escape.
std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    const char e = i + 1 < text.size() ? text[++i] : '?';
    if (e == '\\') {
      out.push_back('\\');
    } else if (e == 'r') {
      out.push_back('\r');
    } else if (e == 'n') {
      out.push_back('\n');
    } else if (e == 'x' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      ADD_FAILURE() << "bad escape in " << text;
    }
  }
  return out;
}

TEST(VisibleBytes, ReadBackToTheBytes) {
  struct Case {
    std::string bytes;
    const char* escaped;
  };
  const Case cases[] = {
      {"@10A40B40\r\n", "@10A40B40\\r\\n"},
      {"", ""},
      {"a b~", "a b~"},
      {"back\\slash", "back\\\\slash"},
      {"\\x41", "\\\\x41"},
      {std::string("\0\t\x1b\x7f", 4), "\\x00\\x09\\x1B\\x7F"},
      {"\x80\xff\xe3\x81\x82", "\\x80\\xFF\\xE3\\x81\\x82"},  // bytes past ASCII, one by one
      {"\n", "\\n"},
      {"C:\\x", "C:\\\\x"},  // a backslash cannot be taken for the start of an escape
      {std::string("\x01", 1), "\\x01"},
      {" ~", " ~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escaped);
    EXPECT_EQ(VisibleBytes(c.bytes), c.escaped);
    EXPECT_EQ(Unescaped(c.escaped), c.bytes);
  }
  // Every byte value, in every neighbourhood, reads back as it was.
  std::string all;
  for (int b = 0; b < 256; ++b) all += std::string(1, static_cast<char>(b)) + "\\x" + "r";
  const std::string escaped = VisibleBytes(all);
  EXPECT_EQ(escaped.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(Unescaped(escaped), all);
}

}  // namespace
}  // namespace marlu
