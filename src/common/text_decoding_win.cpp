// SPDX-License-Identifier: GPL-3.0-or-later
// CP932's double bytes through Windows' own code page table, whatever the system's code page is.
#include <windows.h>

#include "common/text_decoding.h"

namespace marlu {

std::optional<char32_t> Cp932DoubleByte(unsigned char lead, unsigned char trail) {
  const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  wchar_t out[2] = {};
  // Unmapped pairs fail instead of becoming the code page's default character.
  const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, in, 2, out, 2);
  if (n != 1) return std::nullopt;
  return static_cast<char32_t>(out[0]);
}

std::optional<std::string> Cp932BytesOf(char32_t c) {
  // CP932 has nothing beyond the basic plane.
  if (c > 0xFFFF) return std::nullopt;
  const wchar_t in[1] = {static_cast<wchar_t>(c)};
  char out[4] = {};
  BOOL usedDefault = FALSE;
  // No best fit: a character the code page lacks is refused, not written as a look-alike.
  const int n =
      WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, in, 1, out, sizeof out, nullptr, &usedDefault);
  if (n != 2 || usedDefault) return std::nullopt;
  return std::string(out, 2);
}

}  // namespace marlu
