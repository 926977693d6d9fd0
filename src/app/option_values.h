// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading "--name VALUE" and "--name=VALUE" in the command-line modes that parse their own
// arguments (--check, the exports), so that each says the same for a missing value.

#include <optional>
#include <string>
#include <vector>

namespace marlu {

// Whether `arg` is the option `name`, alone or with "=VALUE".
inline bool Named(const std::string& arg, const std::string& name) {
  return arg == name || arg.rfind(name + "=", 0) == 0;
}

// "--name VALUE" or "--name=VALUE" at `i`; advances `i` past what it took. Absent, with "NAME
// needs a value" in `error`, when the value is missing or empty.
inline std::optional<std::string> Value(const std::vector<std::string>& args, std::size_t& i,
                                        const std::string& name, std::string& error) {
  const std::string& a = args[i];
  if (a == name) {
    if (i + 1 >= args.size()) {
      error = name + " needs a value";
      return std::nullopt;
    }
    ++i;
  }
  std::string value = a == name ? args[i] : a.substr(name.size() + 1);
  if (value.empty()) {
    error = name + " needs a value";
    return std::nullopt;
  }
  return value;
}

}  // namespace marlu
