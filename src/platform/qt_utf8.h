// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's texts are UTF-8 (captions, messages, paths, names); Qt's strings are UTF-16.

#include <QString>
#include <string_view>

namespace marlu {

inline QString Q(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace marlu
