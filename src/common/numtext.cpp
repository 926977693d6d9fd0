// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace marlu {
namespace {

// Only these three are skipped; a carriage return or any other blank ends a number.
bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Value of one hexadecimal digit in either case, or -1, which callers take as the end of the
// digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double ReadDecimal(std::string_view text, Exponent exponent) {
  // Gather the characters that form the number (blanks dropped), then let from_chars do the
  // correctly rounded conversion.
  std::string num;
  num.reserve(32);
  std::size_t i = 0;
  // Steps over skipped characters and returns the next byte as 0 to 255, or -1 at the end, without
  // consuming it; each caller advances `i` once it takes the byte.
  auto next = [&]() -> int {
    while (i < text.size() && IsSkipped(text[i])) ++i;
    return i < text.size() ? static_cast<unsigned char>(text[i]) : -1;
  };
  bool negative = false;
  int c = next();
  if (c == '+' || c == '-') {
    negative = c == '-';
    ++i;
    c = next();
  }
  bool digits = false;
  while (c >= 0 && IsDigit(static_cast<char>(c))) {
    num.push_back(static_cast<char>(c));
    digits = true;
    ++i;
    c = next();
  }
  // A point with no digits after it adds nothing, so "5." gathers as "5" and "." alone is no
  // number.
  if (c == '.') {
    ++i;
    c = next();
    std::string frac;
    while (c >= 0 && IsDigit(static_cast<char>(c))) {
      frac.push_back(static_cast<char>(c));
      ++i;
      c = next();
    }
    if (!frac.empty()) {
      num += '.';
      num += frac;
      digits = true;
    }
  }
  if (!digits) return 0.0;
  if (exponent == Exponent::Read && (c == 'e' || c == 'E')) {
    // An "E" with no digits after it is dropped and `i` goes back to it, so "3E" and "3E+" read as
    // 3.
    std::size_t save = i;
    ++i;
    int e = next();
    std::string exp;
    if (e == '+' || e == '-') {
      exp.push_back(static_cast<char>(e));
      ++i;
      e = next();
    }
    std::string expDigits;
    while (e >= 0 && IsDigit(static_cast<char>(e))) {
      // Keep the exponent from growing without bound; anything this large over- or underflows.
      if (expDigits.size() < 6) expDigits.push_back(static_cast<char>(e));
      ++i;
      e = next();
    }
    if (!expDigits.empty()) {
      num += 'e';
      num += exp;
      num += expDigits;
    } else {
      i = save;
    }
  }
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(num.data(), num.data() + num.size(), value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone: decide between overflow and underflow by the exponent.
    auto epos = num.find('e');
    // An exponent without a minus sign means overflow, so "1e999999" gives infinity and
    // "1e-999999" gives 0.
    bool big = epos != std::string::npos && num[epos + 1] != '-';
    value = big ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

std::int64_t ReadHex(std::string_view text) {
  std::int64_t value = 0;
  for (char c : text) {
    if (IsSkipped(c)) continue;
    int d = HexDigit(c);
    if (d < 0) break;
    // Once value passes INT64_MAX >> 4, one more digit would overflow, so it sticks at INT64_MAX.
    // The largest value allowed through, 0x7FFFFFFFFFFFFFF, times 16 plus 15 is exactly INT64_MAX.
    if (value > (std::numeric_limits<std::int64_t>::max() >> 4)) {
      value = std::numeric_limits<std::int64_t>::max();
    } else {
      value = value * 16 + d;
    }
  }
  return value;
}

int ReadHexField(std::string_view text, std::size_t pos) {
  int value = 0;
  // Looks at no more than the two positions at `pos`, so " F" reads 15, "1F" reads 31, and a field
  // running past the end keeps only what is there.
  for (std::size_t i = pos; i < pos + 2 && i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ') continue;
    int d = HexDigit(c);
    if (d < 0) break;
    value = value * 16 + d;
  }
  return value;
}

std::int16_t ToInt16(double v) {
  if (std::isnan(v)) return 0;
  // Rounds in the current rounding mode before clamping, so 2.5 gives 2 in the default mode and
  // 40000.0 clamps to 32767.
  double r = std::nearbyint(v);
  if (r < -32768.0) return -32768;
  if (r > 32767.0) return 32767;
  return static_cast<std::int16_t>(r);
}

std::int32_t ToInt32(double v) {
  if (std::isnan(v)) return 0;
  double r = std::nearbyint(v);
  if (r < -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  if (r > 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

void AppendHex2(std::string& out, int value, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Only the low byte is shown: -1 masks to 0xFF and writes "FF" (or "ff").
  unsigned low = static_cast<unsigned>(value) & 0xFFu;
  out.push_back(digits[low >> 4]);
  out.push_back(digits[low & 0xFu]);
}

std::string NumText(double value) {
  char buf[64];
  // to_chars without a format gives the shortest text that reads back to the same double; on
  // failure the text is "0".
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return "0";
  return std::string(buf, ptr);
}

}  // namespace marlu
