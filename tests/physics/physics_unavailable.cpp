// SPDX-License-Identifier: GPL-3.0-or-later
// Built in place of the physics tests where MuJoCo is not (the Windows build): the summary shows
// them as skipped, and why, rather than leaving them out unsaid.
#include <gtest/gtest.h>

TEST(Physics, NotAvailableInThisBuild) {
  GTEST_SKIP() << "physics is not available in this build (made without MuJoCo): its tests do not "
                  "run here";
}
