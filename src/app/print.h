// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program says on its standard output and error.

#include <cstdio>
#include <string>

namespace marlu {

// Written and flushed at once: it stands before whatever the program does next, also when that is
// ending.
inline void Print(std::FILE* stream, const std::string& text) {
  if (text.empty()) return;
  std::fputs(text.c_str(), stream);
  std::fflush(stream);
}

}  // namespace marlu
