// SPDX-License-Identifier: GPL-3.0-or-later
// CP932's double bytes through iconv (glibc ships the table as "CP932").
#include <iconv.h>

#include "common/text_decoding.h"

namespace marlu {

std::optional<char32_t> Cp932DoubleByte(unsigned char lead, unsigned char trail) {
  // A converter per call: files are small and read seldom, and nothing is shared between threads.
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  unsigned char out[8] = {};
  char* inPtr = in;
  std::size_t inLeft = sizeof in;
  char* outPtr = reinterpret_cast<char*>(out);
  std::size_t outLeft = sizeof out;
  const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // Exactly one code point from both bytes.
  if (done == static_cast<std::size_t>(-1) || inLeft != 0 || sizeof out - outLeft != 4) {
    return std::nullopt;
  }
  return static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
}

std::optional<std::string> Cp932BytesOf(char32_t c) {
  iconv_t cd = iconv_open("CP932", "UTF-32LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 24) & 0xFF)};
  char out[8] = {};
  char* inPtr = in;
  std::size_t inLeft = sizeof in;
  char* outPtr = out;
  std::size_t outLeft = sizeof out;
  const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // Exactly one double byte, converted without substitution (iconv counts those in `done`).
  if (done != 0 || inLeft != 0 || sizeof out - outLeft != 2) return std::nullopt;
  return std::string(out, 2);
}

}  // namespace marlu
