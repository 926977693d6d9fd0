// SPDX-License-Identifier: GPL-3.0-or-later
// Serial text as the port may deliver it: any bytes, in reads of any size, with or without a cut
// after each read. The lines that come out must be exactly the input's lines (each kept to its
// first kMaxUnfinishedLine characters), one per line feed, and the buffer stays bounded.
//
// Input layout: byte 0 holds the number of chunk bytes (low 4 bits) and how many times the payload
// is repeated, less one (high 4 bits), so short inputs can still build over-long lines; byte 1
// holds a shift (low 3 bits) applied to every chunk length; then come the chunk bytes (low 7 bits:
// length before the shift; high bit: no cut after this read); the rest is the payload.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "link/line_framing.h"

namespace {

using marlu::kMaxUnfinishedLine;

constexpr std::size_t kMaxInput = 16384;

// Every line of the buffer from `from` on, the unfinished one included, is within the bound. Only
// the lines that the last read touched are looked at, so runs without cuts stay linear.
bool SegmentsBounded(std::string_view buffer, std::size_t from) {
  std::size_t lastLf = from == 0 ? std::string_view::npos : buffer.rfind('\n', from - 1);
  std::size_t start = lastLf == std::string_view::npos ? 0 : lastLf + 1;
  for (;;) {
    std::size_t lf = buffer.find('\n', start);
    std::size_t end = lf == std::string_view::npos ? buffer.size() : lf;
    if (end - start > kMaxUnfinishedLine) return false;
    if (lf == std::string_view::npos) return true;
    start = lf + 1;
  }
}

void Cut(std::string& buffer, std::vector<std::string>& lines) {
  for (std::string& line : marlu::CutLines(buffer)) {
    FUZZ_CHECK(line.size() <= kMaxUnfinishedLine);
    FUZZ_CHECK(line.find('\n') == std::string::npos);
    lines.push_back(std::move(line));
  }
  FUZZ_CHECK(buffer.find('\n') == std::string::npos);
  FUZZ_CHECK(buffer.size() <= kMaxUnfinishedLine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in = marlu::fuzz::AsText(data, size);
  std::size_t chunkCount = in.empty() ? 0 : static_cast<unsigned char>(in[0]) & 0x0F;
  std::size_t repeats = in.empty() ? 1 : (static_cast<unsigned char>(in[0]) >> 4) + 1;
  unsigned shift = in.size() < 2 ? 0 : static_cast<unsigned char>(in[1]) & 0x07;
  in.remove_prefix(std::min<std::size_t>(in.size(), 2));
  std::string_view chunks = in.substr(0, std::min(chunkCount, in.size()));
  in.remove_prefix(chunks.size());

  // Repeats stop at 16 KiB: enough for lines well past the bound, small enough for fast runs.
  std::string input;
  for (std::size_t r = 0; r < repeats && input.size() + in.size() <= kMaxInput; ++r)
    input.append(in);

  std::string buffer;
  std::vector<std::string> lines;
  std::string_view left = input;
  std::size_t next = 0;
  std::size_t idleRounds = 0;
  while (!left.empty()) {
    std::size_t len = left.size();
    bool cut = true;
    if (!chunks.empty()) {
      unsigned char c = static_cast<unsigned char>(chunks[next]);
      next = (next + 1) % chunks.size();
      len = std::min<std::size_t>(static_cast<std::size_t>(c & 0x7F) << shift, left.size());
      cut = (c & 0x80) == 0;
      // A whole round of empty reads would never finish: take the rest in one.
      idleRounds = len == 0 ? idleRounds + 1 : 0;
      if (idleRounds > chunks.size()) len = left.size();
    }
    std::size_t before = buffer.size();
    marlu::AppendReceived(buffer, left.substr(0, len));
    left.remove_prefix(len);
    FUZZ_CHECK(buffer.size() >= before);
    FUZZ_CHECK(SegmentsBounded(buffer, before));
    if (cut) Cut(buffer, lines);
  }
  Cut(buffer, lines);

  // The same text cut in one piece by hand.
  std::vector<std::string_view> expected;
  std::size_t start = 0;
  bool overLong = false;
  for (std::size_t lf; (lf = input.find('\n', start)) != std::string::npos; start = lf + 1) {
    expected.push_back(std::string_view(input).substr(start, lf - start));
  }
  std::string_view rest = std::string_view(input).substr(start);

  FUZZ_CHECK(lines.size() ==
             static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')));
  FUZZ_CHECK(lines.size() == expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    overLong = overLong || expected[i].size() > kMaxUnfinishedLine;
    FUZZ_CHECK(lines[i] == expected[i].substr(0, kMaxUnfinishedLine));
  }
  overLong = overLong || rest.size() > kMaxUnfinishedLine;
  FUZZ_CHECK(buffer == rest.substr(0, kMaxUnfinishedLine));

  if (!overLong) {
    std::string joined;
    for (const std::string& line : lines) joined += line + "\n";
    joined += buffer;
    FUZZ_CHECK(joined == input);
  }
  return 0;
}
