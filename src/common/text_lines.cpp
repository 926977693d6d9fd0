// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/text_lines.h"

#include "common/utf8_bytes.h"

namespace marlu {
namespace {

// Bytes of the code point that `lead` begins, as far as the lead byte tells.
std::size_t LeadLength(unsigned char lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(text.substr(start, i - start));
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string_view LastChars(std::string_view text, std::size_t count) {
  std::size_t pos = text.size();
  while (count > 0 && pos > 0) {
    // Step back over continuation bytes (at most three) to the lead byte of the code point.
    std::size_t back = 1;
    while (back < 4 && back < pos && IsContinuation(static_cast<unsigned char>(text[pos - back]))) {
      ++back;
    }
    unsigned char lead = static_cast<unsigned char>(text[pos - back]);
    if (back > 1 && LeadLength(lead) != back) back = 1;  // not well-formed: one byte, one char
    pos -= back;
    --count;
  }
  return text.substr(pos);
}

std::string OneBytePerChar(std::string_view text, char other) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[pos]);
    std::size_t need = LeadLength(lead);
    std::size_t have = 1;
    while (have < need && pos + have < text.size() &&
           IsContinuation(static_cast<unsigned char>(text[pos + have]))) {
      ++have;
    }
    // A lone or stray byte counts as one character, as LastChars counts it.
    if (have != need) have = 1;
    out.push_back(lead < 0x80 ? static_cast<char>(lead) : other);
    pos += have;
  }
  return out;
}

}  // namespace marlu
