// SPDX-License-Identifier: GPL-3.0-or-later
// Motion files as users drop them: any bytes, decoded as the program decodes text files, read into
// the 256-row table, and every row turned into the pose line that playback hands to Motion, through
// a channel table with mixed directions and trims.
//
// Input layout: bytes 0-2 are the reversed channels (bit n-1 for channel n), byte 3 seeds the
// trims; the rest is the file.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_decoding.h"
#include "common/text_lines.h"
#include "fuzz_check.h"
#include "fuzz_table.h"
#include "motions/motion_file.h"
#include "robot/channel_table.h"

namespace {

using marlu::fuzz::HexField;
using marlu::fuzz::WrittenHex2;

// A step written plainly (sign and at most four digits) has one obvious value; anything else is
// left to the product's lenient reading. Returns false for the latter.
bool PlainStep(std::string_view s, int& value) {
  std::size_t i = 0;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    i = 1;
  }
  if (s.size() == i || s.size() - i > 4) return false;
  value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  if (negative) value = -value;
  return true;
}

// Likewise a stop target of one to three hex digits and nothing else.
bool PlainStop(std::string_view s, int& value) {
  if (s.empty() || s.size() > 3) return false;
  value = 0;
  for (char c : s) {
    int d = marlu::fuzz::HexDigitValue(c, true);
    if (d < 0) d = marlu::fuzz::HexDigitValue(c, false);
    if (d < 0) return false;
    value = value * 16 + d;
  }
  return true;
}

// The text's characters, one byte each (ASCII kept, anything else '?'); the decoded text is valid
// UTF-8, so every byte that is no continuation byte begins a character.
std::string Narrow(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) out.push_back(b < 0x80 ? c : '?');
  }
  return out;
}

// Fields stand at character positions: the checks run on the narrowed text.
void CheckConv(const marlu::ChannelTable& table, const std::string& text) {
  std::string line = marlu::ConvMotionLine(table, text);
  const std::string pose = Narrow(text);
  for (char c : line) FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80);
  std::size_t head = std::min<std::size_t>(pose.size(), 3);
  int k = std::clamp(static_cast<int>(pose.size() / 3) - 1, 0, marlu::kChannels);
  FUZZ_CHECK(line.size() == head + 3 * static_cast<std::size_t>(k));
  FUZZ_CHECK(line.compare(0, head, pose, 0, head) == 0);
  for (int n = 1; n <= k; ++n) {
    std::size_t at = static_cast<std::size_t>(3 * n);
    FUZZ_CHECK(line[at] == 'A' + n - 1);
    int v = HexField(pose, at + 1);
    int r = table.Reverse[n] != 0 ? 255 : 0;
    int servo = (v > r ? v - r : r - v) + table.Trim[n];
    FUZZ_CHECK(WrittenHex2(line, at + 1, true) == (servo & 0xFF));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view file;
  marlu::ChannelTable table = marlu::fuzz::TableFromHead(data, size, file);
  std::string text = marlu::DecodeTextBytes(file);

  marlu::MotionTable rows = marlu::ReadMotionTable(text);
  static_assert(std::tuple_size_v<marlu::MotionTable> == 256);

  // The same file read by hand: motion lines from the top, at most 256.
  std::vector<std::string_view> lines = marlu::SplitLines(text);
  std::size_t count = 0;
  for (; count < lines.size() && count < 256; ++count) {
    std::string_view l = lines[count];
    if (l.empty() || l[0] != '@' || std::count(l.begin(), l.end(), ',') != 1) break;
  }

  for (std::size_t r = 0; r < rows.size(); ++r) {
    const marlu::MotionRow& row = rows[r];
    if (r >= count) {
      FUZZ_CHECK(row.pose.empty() && row.step == 0 && row.stop == 0);
      continue;
    }
    FUZZ_CHECK(!row.pose.empty() && row.pose[0] == '@');
    FUZZ_CHECK(row.pose.find_first_of("\r\n,") == std::string::npos);
    std::string_view l = lines[r];
    std::size_t comma = l.find(',');
    FUZZ_CHECK(row.pose == l.substr(0, comma));
    std::string_view rest = l.substr(comma + 1);
    std::size_t bang = rest.find('!');
    int step = 0;
    if (PlainStep(rest.substr(0, bang), step)) FUZZ_CHECK(row.step == step);
    if (bang == std::string_view::npos) {
      FUZZ_CHECK(row.stop == 0);
    } else {
      std::string_view target = rest.substr(bang + 1);
      int stop = 0;
      if (PlainStop(target.substr(0, target.find('!')), stop)) FUZZ_CHECK(row.stop == stop);
    }
    CheckConv(table, row.pose);
  }
  return 0;
}
