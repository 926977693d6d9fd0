// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/build_paths.h"

namespace marlu::testing {

// Both come from compile-time macros, so only this file depends on them.
const char* const kBuildDir = MARLU_BUILD_DIR;
const char* const kProgram = MARLU_PROGRAM;

}  // namespace marlu::testing
