// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lenient number reading and the fixed-width number writing shared by every text format of the
// program (DEF.INI, pose lines, status replies, motion files, rotation texts).

#include <cstdint>
#include <string>
#include <string_view>

namespace marlu {

// Whether a decimal text may carry an exponent ("1E3"). Where it may not, reading stops at the "E".
enum class Exponent { Read, NotRead };

// Decimal text: blanks, tabs and line feeds are skipped wherever they stand; then an optional sign,
// digits with an optional "." and fraction, and an optional exponent. Reading stops at the first
// character that does not fit; a text without a number reads as 0. Never fails; an exponent that
// overflows gives an infinity, which callers clamp.
double ReadDecimal(std::string_view text, Exponent exponent = Exponent::Read);

// Hexadecimal text: blanks, tabs and line feeds are skipped; digits 0-9, A-F, a-f; reading stops at
// the first other character; no digit reads as 0. Saturates at INT64_MAX instead of overflowing.
std::int64_t ReadHex(std::string_view text);

// A two-character hexadecimal field of a pose line (only spaces are skipped there). Characters
// past the end of `text` count as absent.
int ReadHexField(std::string_view text, std::size_t pos);

// Rounded to the nearest integer, halves to the even neighbour (the default rounding mode), and
// clamped into the 16-bit or 32-bit range; NaN gives 0.
std::int16_t ToInt16(double v);
std::int32_t ToInt32(double v);

// The low 8 bits of `value` as exactly two hexadecimal digits.
void AppendHex2(std::string& out, int value, bool upper);

// Text of a whole or fractional number without blanks ("1", "9", "2.5").
std::string NumText(double value);

}  // namespace marlu
