// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place that puts findings into words: the monitor, the transcript and --check all read
// them from here.

#include <string>
#include <string_view>
#include <vector>

#include "analysis/motion_check.h"

namespace marlu {

// "balance", "support", "collision", "speed", "range": the kind as --check and its JSON name it.
std::string_view FindingKindName(FindingKind kind);

// One finding in Japanese: 転倒の恐れ（余裕 -31）, 干渉：左上腕×腰（深さ 113）, 速度超過：H
// 2200°/s, ...
std::string FindingText(const Finding& finding);

// The findings of one motion joined with "、"; empty when there are none.
std::string FindingsText(const std::vector<Finding>& findings);

// What a build without collision checks says once.
inline constexpr std::string_view kCollisionsNotChecked = "干渉は検査していません";

// --check's report of one file: one line per finding, "FILE:LINE: kind: details", then a summary.
std::string CheckFileText(std::string_view path, const FileCheck& check);

struct CheckedFile {
  std::string path;
  FileCheck check;
};
// --check --json: {"files":[{"path","duration_ms","frames","min_margin","findings":[...]}]}.
std::string CheckJson(const std::vector<CheckedFile>& files);

}  // namespace marlu
