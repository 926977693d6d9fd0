// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// sim-marlu --check: plays motion files without a window and reports, frame by frame, what the
// real robot could not do. Runs before any window toolkit starts, so it needs no display.

#include <optional>
#include <string>
#include <vector>

namespace marlu {

struct CheckOptions {
  bool json = false;
  bool physics = false;  // play the files under gravity instead (app/physics_command.h)
  int repeats = 1;
  std::string defIni;  // empty: the one the window reads (shell/file_places.h)
  std::string robot;   // empty: robot.toml beside the DEF.INI, when there is one
  std::string from;    // a one-row motion file whose pose the motions continue from; empty: home
  bool failOnWarning = false;  // --fail-on warning: warnings fail as errors do
  std::vector<std::string> files;
};

// Whether `arguments` (the program's path first) ask for the check.
bool IsCheckCommand(const std::vector<std::string>& arguments);

// The options of the check; nothing, with `error` set, on a usage error.
std::optional<CheckOptions> ReadCheckOptions(const std::vector<std::string>& arguments,
                                             std::string& error);

// Runs the check when the command line asks for it and returns its exit status, the worst of all
// files': 0 nothing that fails (with --fail-on error, warnings and accepted findings do not),
// 1 findings that fail, 2 a file unreadable or an option wrong. Nothing when the command line is
// not a check: the program then starts as usual.
std::optional<int> RunCheckCommand(int argc, char** argv);

}  // namespace marlu
