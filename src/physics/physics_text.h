// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The physics findings in words, for --check --physics, the monitor and the transcript, in the
// shapes of the posture checks' findings.

#include <string>
#include <string_view>
#include <vector>

#include "physics/physics_check.h"

namespace marlu {

// "fall", "tip", "slip", "overload", "edge": the kind as --check and its JSON name it.
std::string_view PhysicsKindName(PhysicsKind kind);
// Falls and servos held at their stall torque are errors; a tip, a slip and a turn on the soles'
// edge are warnings, as a marginal balance is in the posture checks.
bool PhysicsIsError(PhysicsKind kind);
// "error" or "warning".
std::string_view PhysicsSeverityName(PhysicsKind kind);

// "forward", "backward", "left", "right".
std::string_view LeanName(Lean lean);

// One finding in Japanese: 転倒：前へ（傾き 62°）, 傾き：右へ 7°, 滑り：右足 5 mm, ...
std::string PhysicsFindingText(const PhysicsFinding& finding);

// --check --physics's report of one file: "FILE:LINE: error|warning: kind: details" per finding,
// then a summary.
std::string PhysicsCheckText(std::string_view path, const PhysicsFileCheck& check);

struct PhysicsCheckedFile {
  std::string path;
  PhysicsFileCheck check;
};
// {"schema","physics":true,"files":[{"path","duration_ms","steps","max_tilt","fell",
// "findings":[...]}]}.
std::string PhysicsCheckJson(const std::vector<PhysicsCheckedFile>& files);

}  // namespace marlu
