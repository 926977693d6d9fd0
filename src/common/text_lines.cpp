#include "common/text_lines.h"

namespace marlu {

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
    while (back < 4 && back < pos &&
           (static_cast<unsigned char>(text[pos - back]) & 0xC0) == 0x80) {
      ++back;
    }
    unsigned char lead = static_cast<unsigned char>(text[pos - back]);
    std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (back > 1 && need != back) back = 1;  // not a well-formed sequence: one byte, one char
    pos -= back;
    --count;
  }
  return text.substr(pos);
}

}  // namespace marlu
