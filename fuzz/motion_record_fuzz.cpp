// SPDX-License-Identifier: GPL-3.0-or-later
// Recording: any lines a controlling program may send, through a channel table with mixed
// directions and trims up to the whole 16-bit range, recorded into a motion file that is read back
// and converted as playback converts it. Every row must play the targets and the motion time of
// its line, and the file must hold one row per accepted line, at most 256.
//
// Input layout: bytes 0-2 are the reversed channels (bit n-1 for channel n), byte 3 seeds the
// trims; the rest is what arrives on the port, cut into lines at every line feed.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_table.h"
#include "motions/motion_file.h"
#include "motions/motion_recorder.h"
#include "robot/channel_table.h"

namespace {

using marlu::fuzz::HexField;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input;
  const marlu::ChannelTable table = marlu::fuzz::TableFromHead(data, size, input);

  // The lines Motion accepts, padded as it pads them: more than 3 characters, up to a line feed.
  std::vector<std::string> accepted;
  while (!input.empty()) {
    std::size_t lf = input.find('\n');
    std::string line(input.substr(0, lf));
    input = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);
    if (line.size() <= 3) continue;
    if (line.size() < 75) line.resize(75, ' ');
    accepted.push_back(line);
  }

  marlu::MotionRecorder recorder(table);
  int full = 0;
  recorder.onFull = [&] { ++full; };
  recorder.Start();
  for (const std::string& line : accepted) recorder.Record(line);
  const std::size_t rows = std::min<std::size_t>(accepted.size(), marlu::kMotionRows);
  FUZZ_CHECK(recorder.RowCount() == rows);
  FUZZ_CHECK(full == (accepted.size() >= static_cast<std::size_t>(marlu::kMotionRows) ? 1 : 0));

  const std::string file = recorder.FileText();
  FUZZ_CHECK(std::all_of(file.begin(), file.end(),
                         [](char c) { return c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F); }));
  const marlu::MotionTable table2 = marlu::ReadMotionTable(file);
  for (std::size_t r = 0; r < table2.size(); ++r) {
    const marlu::MotionRow& row = table2[r];
    if (r >= rows) {
      FUZZ_CHECK(row.pose.empty());
      continue;
    }
    FUZZ_CHECK(row.pose.size() == 75);
    FUZZ_CHECK(row.step == (r + 1 < rows ? 1 : 0));
    FUZZ_CHECK(row.stop == 0);
    const std::string& line = accepted[r];
    const std::string played = marlu::ConvMotionLine(table, row.pose);
    // The frame loop's reading of both lines: the motion time, then every channel's target.
    FUZZ_CHECK(HexField(played, 1) == HexField(line, 1));
    for (int n = 1; n <= marlu::kChannels; ++n) {
      const std::size_t at = static_cast<std::size_t>(3 * n + 1);
      const int target = HexField(line, at);
      FUZZ_CHECK(HexField(played, at) == target);
      // The logical digits are LogicalFromServo's wherever that plays back.
      const int logical = HexField(row.pose, at);
      const int usual = table.LogicalFromServo(n, static_cast<std::int16_t>(target)) & 0xFF;
      if ((table.ServoFromLogical(n, static_cast<std::int16_t>(usual)) & 0xFF) == target) {
        FUZZ_CHECK(logical == usual);
      }
    }
  }
  return 0;
}
