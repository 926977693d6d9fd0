// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/text_decoding.h"

#include "common/utf8_bytes.h"

namespace marlu {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr char32_t kReplacement = 0xFFFD;

// Lead bytes are 0x81 to 0x9F and 0xE0 to 0xFC; the gap 0xA1 to 0xDF holds the single-byte
// half-width katakana, which DecodeCp932 tests first.
bool IsCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Trail bytes are 0x40 to 0xFC except 0x7F; a pair is checked against these before the system is
// asked.
bool IsCp932Trail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Picks 1 to 4 UTF-8 bytes by the size of the code point; U+FF71, for example, becomes EF BD B1.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The single bytes are the same in every CP932 table, so they are decoded here and the system is
// asked only about double bytes: the result is then the same on every system.
std::string DecodeCp932(std::string_view bytes) {
  std::string out;
  // A hint only: a double byte becomes at most three UTF-8 bytes, one and a half per input byte.
  out.reserve(bytes.size() * 3 / 2);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);  // ASCII; 0x5C is the backslash on Windows, too
      ++i;
    } else if (b >= 0xA1 && b <= 0xDF) {
      // 0xA1 to 0xDF map in order onto U+FF61 to U+FF9F, so 0xB1 becomes U+FF71.
      AppendUtf8(out, 0xFF61 + (b - 0xA1));  // half-width katakana
      ++i;
    } else if (IsCp932Lead(b) && i + 1 < bytes.size() &&
               IsCp932Trail(static_cast<unsigned char>(bytes[i + 1]))) {
      const std::optional<char32_t> c =
          Cp932DoubleByte(b, static_cast<unsigned char>(bytes[i + 1]));
      AppendUtf8(out, c.value_or(kReplacement));
      // An unmapped pair gives up only its lead byte: the second may begin a character.
      i += c ? 2 : 1;
    } else {
      // A lead byte at the end of the text or before a byte outside the trail range also lands
      // here, and the next byte is read anew.
      AppendUtf8(out, kReplacement);
      ++i;
    }
  }
  return out;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      c = b & 0x1F;
      least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      c = b & 0x0F;
      least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      c = b & 0x07;
      least = 0x10000;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid.
    if (bytes.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if (!IsContinuation(next)) return false;
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms show as a value below the least for their length: E0 80 80 gives 0, under
    // 0x800.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::optional<std::string> EncodeCp932(std::string_view utf8, std::string* unwritable) {
  std::string out;
  out.reserve(utf8.size());
  bool whole = true;
  // Each refused character is listed once, in the order first met.
  const auto refuse = [&](std::string_view character) {
    whole = false;
    if (unwritable && unwritable->find(character) == std::string::npos) *unwritable += character;
  };
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // The length comes from the lead byte alone, a stray continuation byte counting as one; the
    // check below also catches a sequence that substr cuts short at the end.
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    const std::string_view character = utf8.substr(i, length);
    i += character.size();
    if (length == 1 || !IsValidUtf8(character) || character.size() != length) {
      refuse("\xEF\xBF\xBD");  // not UTF-8: said as the replacement character
      continue;
    }
    const char32_t c = CodePointOf(character);
    if (c >= 0xFF61 && c <= 0xFF9F) {
      out += static_cast<char>(0xA1 + (c - 0xFF61));  // half-width katakana, as decoded
    } else if (const std::optional<std::string> pair = Cp932BytesOf(c)) {
      out += *pair;
    } else {
      refuse(character);
    }
  }
  // The whole text is scanned before failing, so `unwritable` names every refused character.
  if (!whole) return std::nullopt;
  return out;
}

std::string DecodeTextBytes(std::string_view bytes) {
  // The mark is dropped before the test, so it is also gone when the rest is decoded as CP932;
  // pure ASCII is valid UTF-8 and comes back unchanged.
  if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return DecodeCp932(bytes);
}

}  // namespace marlu
