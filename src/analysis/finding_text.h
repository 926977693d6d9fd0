// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place that puts findings into words: the monitor, the transcript and --check all read
// them from here.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/motion_check.h"

namespace marlu {

// "file", "loop", "balance", "floor", "lean", "support", "collision", "speed", "range": the kind
// as --check and its JSON name it.
std::string_view FindingKindName(FindingKind kind);
// "error" or "warning".
std::string_view SeverityName(Severity severity);

// One finding in Japanese: 転倒の恐れ（余裕 -31）, 干渉：左上腕×腰（深さ 113）, 速度超過：H
// 2200°/s, ...
std::string FindingText(const Finding& finding);

// The findings of one motion joined with "、"; empty when there are none.
std::string FindingsText(const std::vector<Finding>& findings);

// What the report of a check that tests no collisions says, once.
inline constexpr std::string_view kCollisionsNotChecked = "干渉は検査していません";

// --check's report of one file: one line per finding, "FILE:LINE: [accepted ]error|warning: kind:
// details", an accepted one followed by its reason in （）, then a summary.
std::string CheckFileText(std::string_view path, const FileCheck& check);

// The reports' numbers, so the posture and the physics checks round alike: whole units with halves
// to the even neighbour; one decimal, for the JSON documents.
std::string WholeText(double v);
double Tenths(double v);
// "1 finding", "2 findings".
std::string Counted(std::size_t n, std::string_view noun);

// The version of --check's JSON document: raised whenever a field changes meaning or goes.
inline constexpr int kCheckJsonSchema = 2;

struct CheckedFile {
  CheckedFile(std::string path_, FileCheck check_, int status_ = 0, std::string error_ = {})
      : path(std::move(path_)),
        check(std::move(check_)),
        status(status_),
        error(std::move(error_)) {}
  std::string path;
  FileCheck check;
  int status = 0;     // the file's own exit status
  std::string error;  // the file could not be checked: why
};
// --check --json: {"schema","files":[{"path","status","duration_ms","frames","min_margin",
// "collisions_checked","errors","warnings","accepted","findings":[...]}]}; a file that could not
// be checked has "path", "status" and "error" only.
std::string CheckJson(const std::vector<CheckedFile>& files);

}  // namespace marlu
