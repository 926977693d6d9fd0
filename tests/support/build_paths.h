// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where this build's sources and program are. Only build_paths*.cpp are compiled with the paths,
// so that every other test file compiles to the same thing in any clone and a fresh clone reuses
// what ccache has from another.

namespace marlu::testing {

// The source tree's root.
extern const char* const kSourceDir;
// The build tree's root and the built program; only in the test programs that have Qt.
extern const char* const kBuildDir;
extern const char* const kProgram;

}  // namespace marlu::testing
