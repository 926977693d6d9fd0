// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/visible_bytes.h"

namespace marlu {

std::string VisibleBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() + 8);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // Doubling the backslash keeps a shown "\x41" apart from an escaped byte, so the text reads
    // back to exactly its bytes; byte 0x1B, for example, shows as "\x1B".
    if (b == '\\') {
      out += "\\\\";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b >= 0x20 && b < 0x7F) {
      out.push_back(c);
    } else {
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return out;
}

}  // namespace marlu
