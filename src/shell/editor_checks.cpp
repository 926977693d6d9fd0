// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/editor_checks.h"

#include <utility>

#include "analysis/finding_text.h"
#include "analysis/motion_check.h"

namespace marlu {

RowChecker PostureRowChecker(std::shared_ptr<const PostureModel> model) {
  return [model = std::move(model)](const RowMotion& m) {
    std::vector<std::string> texts;
    const MotionAnalysis analysis =
        AnalyseMotion(*model, m.from, m.to, m.timeMs, kEditorCheckFrameHz);
    for (const Finding& f : analysis.findings) texts.push_back(FindingText(f));
    return texts;
  };
}

}  // namespace marlu
