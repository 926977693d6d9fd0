// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes of a text file as UTF-8. Files made on Japanese Windows are in its code page, CP932
// (Shift-JIS with the NEC and IBM extensions); every other file this program reads is UTF-8.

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

}  // namespace marlu
