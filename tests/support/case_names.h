// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Readable names for the cases of parameterised tests: CTest lists every case by its `name`
// member, so a failure says which case it was.

#include <gtest/gtest.h>

#include <string>

namespace marlu::testing {

// The name generator for INSTANTIATE_TEST_SUITE_P.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace marlu::testing
