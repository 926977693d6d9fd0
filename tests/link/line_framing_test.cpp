// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/line_framing.h"

#include <gtest/gtest.h>

namespace marlu {
namespace {

TEST(LineFraming, CutsAtLineFeedsOnly) {
  struct Case {
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
    std::string rest;
  } cases[] = {
      {{"@01\r\n"}, {"@01\r"}, ""},  // CR stays with its line
      {{"\n"}, {""}, ""},            // an empty line still is a line
      {{"\r\n"}, {"\r"}, ""},
      {{"a\nb\n"}, {"a", "b"}, ""},            // two lines in one read, in order
      {{"@01A8", "0\r\n"}, {"@01A80\r"}, ""},  // half a line, then the rest
      {{"abc"}, {}, "abc"},                    // no line feed, no line
      {{"a\r", "b\rc"}, {}, "a\rb\rc"},        // a lone CR ends nothing
      {{"x\n\ny"}, {"x", ""}, "y"},
  };
  for (const Case& c : cases) {
    std::string buf;
    std::vector<std::string> lines;
    for (const std::string& chunk : c.chunks) {
      AppendReceived(buf, chunk);
      for (auto& l : CutLines(buf)) lines.push_back(l);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(buf, c.rest);
  }
}

TEST(LineFraming, UnfinishedLineIsBounded) {
  std::string buf;
  std::string chunk(255, 'z');
  for (int i = 0; i < 100; ++i) AppendReceived(buf, chunk);
  EXPECT_EQ(buf.size(), kMaxUnfinishedLine);
  EXPECT_TRUE(CutLines(buf).empty());

  // Its line feed still ends it: one line of the kept part, then framing goes on as before.
  AppendReceived(buf, "tail\nnext");
  auto lines = CutLines(buf);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(kMaxUnfinishedLine, 'z'));
  EXPECT_EQ(buf, "next");
}

TEST(LineFraming, BoundHoldsAcrossLinesInOneChunk) {
  std::string buf(kMaxUnfinishedLine - 2, 'a');
  AppendReceived(buf, "bcd\n" + std::string(5000, 'e') + "\nf");
  auto lines = CutLines(buf);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), kMaxUnfinishedLine);
  EXPECT_EQ(lines[0].substr(kMaxUnfinishedLine - 2), "bc");
  EXPECT_EQ(lines[1], std::string(kMaxUnfinishedLine, 'e'));
  EXPECT_EQ(buf, "f");
}

}  // namespace
}  // namespace marlu
