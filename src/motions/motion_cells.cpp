// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/motion_cells.h"

#include <climits>

#include "common/utf8_bytes.h"

namespace marlu {
namespace {

// The code point that starts at `text[i]` and how many bytes it takes; a byte that starts none
// stands for itself.
char32_t CodePointAt(std::string_view text, std::size_t i, std::size_t& length) {
  const auto b = static_cast<unsigned char>(text[i]);
  // The length comes from the lead byte: 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx gives 4.
  // Continuation or invalid bytes give 1. Example: 0xE3 >> 4 is 0xE, so length 3.
  length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  // A sequence that would run past the end is taken as a single byte standing for itself.
  if (i + length > text.size()) length = 1;
  return CodePointOf(text.substr(i, length));
}

// Unicode's white space: the characters a trimmed cell loses at its ends.
bool IsBlank(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // 99 is at least any base up to 36, so ReadCellNumber refuses the character. Letters give 10 for
  // a or A up to 35 for z or Z.
  return 99;
}

std::string Quoted(std::string_view text) { return "「" + std::string(text) + "」"; }

}  // namespace

std::string_view TrimCellText(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size()) {
    std::size_t length = 0;
    if (!IsBlank(CodePointAt(text, first, length))) break;
    first += length;
  }
  std::size_t end = text.size();
  while (end > first) {
    // Back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > first && IsContinuation(static_cast<unsigned char>(text[start]))) --start;
    std::size_t length = 0;
    const char32_t c = CodePointAt(text, start, length);
    // If the decoded code point does not end exactly at `end` (stray continuation bytes), trimming
    // stops and those bytes stay.
    if (start + length != end || !IsBlank(c)) break;
    end = start;
  }
  return text.substr(first, end - first);
}

std::optional<int> ReadCellNumber(std::string_view text, int base) {
  std::string_view t = TrimCellText(text);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  // The prefix is looked for after the sign, so "-0x1F" reads as -31.
  if (base == 16 && t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    t.remove_prefix(2);
  }
  // A lone sign or a lone "0x" is no number.
  if (t.empty()) return std::nullopt;
  long long value = 0;
  for (char c : t) {
    const int d = DigitValue(c);
    if (d >= base) return std::nullopt;
    value = value * base + d;
    // The bound INT_MAX+1 lets "-2147483648" reach the negation and become INT_MIN. It also stops
    // value growing past what a long long holds. "2147483648" passes here but fails below.
    if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return std::nullopt;
  return static_cast<int>(value);
}

int ReadHexCell(std::string_view text, int digits) {
  const std::string_view t = TrimCellText(text);
  // Counted as characters: anything beyond ASCII is no digit and fails the reading anyway.
  if (t.empty() || t.size() > static_cast<std::size_t>(digits)) return -1;
  const std::optional<int> v = ReadCellNumber(t, 16);
  // A negative hex number such as "-1" is refused like a non-number.
  return v && *v >= 0 ? *v : -1;
}

bool PutCell(const MotionDocument& doc, int r, CellColumn column, std::string_view text,
             const std::array<std::uint8_t, kChannels>& home, EditRow& row, std::string& why) {
  // Steps are signed 16-bit decimals; StepLink turns the number into the row's step for row r.
  if (column.kind == CellColumn::Kind::Step) {
    const std::optional<int> v = ReadCellNumber(text, 10);
    if (!v || *v < -32768 || *v > 32767) {
      why = "次には -32768～+32767 の整数を入力してください：" + Quoted(text);
      return false;
    }
    row.step = doc.StepLink(r, *v);
    return true;
  }
  if (column.kind == CellColumn::Kind::Stop) {
    // A stop takes at most four hex digits and at most 7FFF, so the sign bit of a 16-bit value
    // stays clear.
    const int v = ReadHexCell(text, 4);
    if (v < 0 || v > 0x7FFF) {
      why = "停止には16進数 00～7FFF を入力してください：" + Quoted(text);
      return false;
    }
    row.stop = doc.StopLink(v);
    return true;
  }
  // Time and position both take one or two hex digits, 00 to FF.
  const int v = ReadHexCell(text, 2);
  if (v < 0) {
    why = std::string(column.kind == CellColumn::Kind::Time ? "時間" : "位置") +
          "には16進数 00～FF を入力してください：" + Quoted(text);
    return false;
  }
  if (!row.inert.empty()) {
    // A row that only asked becomes a pose, from the home pose.
    row.inert.clear();
    row.pos = home;
  }
  if (column.kind == CellColumn::Kind::Time) {
    row.time = v;
  } else {
    // Channels count from 1, so channel 1 is pos[0].
    row.pos[static_cast<std::size_t>(column.channel - 1)] = static_cast<std::uint8_t>(v);
  }
  return true;
}

PasteGrid ReadPasteGrid(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  PasteGrid grid;
  std::vector<std::string> line(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR LF makes one break, not two.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      grid.push_back(std::move(line));
      line.assign(1, std::string());
    } else if (c == '\t') {
      // Each tab starts a new value, so two tabs in a row leave an empty value between them.
      line.emplace_back();
    } else {
      line.back().push_back(c);
    }
  }
  grid.push_back(std::move(line));
  return grid;
}

std::vector<ReaimedLink> ReaimPasteGrid(PasteGrid& grid, int stepAt, int stopAt,
                                        const PasteOrigin& origin, int at, int rows,
                                        bool inserted) {
  const auto within = [](const std::vector<std::string>& values, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < values.size();
  };
  // Each line's step is read as a decimal and its stop as up to four hex digits. A line too short
  // for a column, or a value that is no number, leaves that link absent.
  std::vector<PastedLink> links(grid.size());
  for (std::size_t i = 0; i < grid.size(); ++i) {
    const std::vector<std::string>& values = grid[i];
    if (within(values, stepAt)) {
      links[i].step = ReadCellNumber(values[static_cast<std::size_t>(stepAt)], 10);
    }
    if (within(values, stopAt)) {
      const int v = ReadHexCell(values[static_cast<std::size_t>(stopAt)], 4);
      if (v >= 0) links[i].stop = v;
    }
  }
  std::vector<ReaimedLink> reaimed;
  // out is read at the same index as grid, line by line.
  const std::vector<PastedLink> out = RemapPastedLinks(links, origin, at, rows, inserted, &reaimed);
  for (std::size_t i = 0; i < grid.size(); ++i) {
    // Only lines with a re-aimed step or stop are rewritten, in the canonical text of StepText or
    // StopText.
    if (out[i].step) grid[i][static_cast<std::size_t>(stepAt)] = StepText(*out[i].step);
    if (out[i].stop) grid[i][static_cast<std::size_t>(stopAt)] = StopText(*out[i].stop);
  }
  return reaimed;
}

}  // namespace marlu
