// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/build_paths.h"

namespace marlu::testing {

const char* const kSourceDir = MARLU_SOURCE_DIR;

}  // namespace marlu::testing
