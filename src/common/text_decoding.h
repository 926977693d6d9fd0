// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes of a text file as UTF-8. Files made on Japanese Windows are in its code page, CP932
// (Shift-JIS with the NEC and IBM extensions); every other file this program reads is UTF-8. And
// back: UTF-8 text in CP932, for a file read in it that is written again.

#include <optional>
#include <string>
#include <string_view>

namespace marlu {

// Kept as they are when they are valid UTF-8 (a leading byte-order mark dropped), otherwise
// decoded as CP932. A byte that begins no CP932 character becomes U+FFFD and decoding goes on at
// the next byte, so the readable text around it is kept (a line ending after a stray lead byte
// included).
std::string DecodeTextBytes(std::string_view bytes);

// Whether `bytes` are well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The code point of one CP932 double-byte character, when the code page maps it. Asks the
// system's conversion tables: iconv on POSIX systems, the code page functions on Windows.
std::optional<char32_t> Cp932DoubleByte(unsigned char lead, unsigned char trail);

// The CP932 double byte of one code point (not ASCII, not half-width katakana), when the code page
// has one; no best fit stands in for a character it lacks. Asks the system as above.
std::optional<std::string> Cp932BytesOf(char32_t c);

// `utf8` in CP932. Nothing when a character has no CP932 form (or a byte is not UTF-8); then
// `unwritable`, when given, gets every such character once, in order, as UTF-8.
std::optional<std::string> EncodeCp932(std::string_view utf8, std::string* unwritable = nullptr);

}  // namespace marlu
