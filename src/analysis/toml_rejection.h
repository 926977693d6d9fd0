// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Within the analysis only: how the readers of our own TOML files (robot.toml, the accepted
// findings) turn a node away, and how that, or a syntax error, becomes the file's line, column
// and message.

#include <toml++/toml.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "analysis/robot_description.h"

namespace marlu {

// What a rejected node says: its position in the file and the reason.
struct Rejection {
  toml::source_position at;
  std::string message;
};

// `read(root)` of the document in `text`; nothing, with `error`'s line, column and message set,
// on a syntax error or a Rejection. `fileName` only names the file in the error.
template <class Read>
auto ReadToml(std::string_view text, const std::string& fileName, DescriptionError& error,
              Read read) -> std::optional<decltype(read(std::declval<const toml::table&>()))> {
  try {
    const toml::table root = toml::parse(text, fileName);
    return read(root);
  } catch (const toml::parse_error& e) {
    error.line = static_cast<int>(e.source().begin.line);
    error.column = static_cast<int>(e.source().begin.column);
    error.message = std::string(e.description());
  } catch (const Rejection& r) {
    error.line = static_cast<int>(r.at.line);
    error.column = static_cast<int>(r.at.column);
    error.message = r.message;
  }
  return std::nullopt;
}

}  // namespace marlu
