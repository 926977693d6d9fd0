// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How deep a TOML text nests, found before the parser sees it: the parser follows dotted keys and
// table headers without a bound, and a small file of a key with tens of thousands of parts runs
// it out of stack. A description needs a few levels; a text past the bounds is no description.

#include <optional>
#include <string>
#include <string_view>

namespace marlu {

struct TomlDepthProblem {
  int line = 0;    // from 1
  int column = 0;  // from 1, in characters
  std::string message;
};

// The first key with more than `maxKeyParts` dotted parts, or the first array or inline table
// nested more than `maxNesting` deep; nothing when there is none. Strings and comments are
// skipped; what the parser will reject anyway may be passed over.
std::optional<TomlDepthProblem> TomlTooDeep(std::string_view text, int maxKeyParts, int maxNesting);

}  // namespace marlu
