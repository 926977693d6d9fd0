// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/editor_checks.h"

#include <algorithm>
#include <utility>

#include "analysis/finding_text.h"
#include "analysis/motion_check.h"
#include "render/frame_rate.h"

namespace marlu {

RowChecker PostureRowChecker(std::shared_ptr<const PostureModel> model) {
  // The checker keeps a shared hold on the model, so the model stays alive as long as any copy of
  // the checker does.
  return [model = std::move(model)](const RowMotion& m) {
    std::vector<std::string> texts;
    // Only the first copy of a text is kept, so a finding reached from several starts shows once,
    // at the place it first appeared.
    auto add = [&](std::string text) {
      if (std::find(texts.begin(), texts.end(), text) == texts.end()) {
        texts.push_back(std::move(text));
      }
    };
    if (m.stepOutside) add("次の行がファイルの外です");
    if (m.stopOutside) add("停止先がファイルの外です");
    if (m.endlessLoop) add("終わらないループ：ここから戻り続けます");
    // File problems are still reported for a row that does not move; only the motion analysis
    // needs `m.moves`.
    if (!m.moves) return texts;
    // Every way the player comes to this row: from the row above, a back-jump, a stop exit.
    std::vector<ChannelTable::Column> from{m.from};
    from.insert(from.end(), m.alsoFrom.begin(), m.alsoFrom.end());
    for (const ChannelTable::Column& start : from) {
      // Each start is analysed on its own toward the same target pose and time.
      const MotionAnalysis analysis = AnalyseMotion(*model, start, m.to, m.timeMs, kUsualFrameHz);
      for (const Finding& f : analysis.findings) add(FindingText(f));
    }
    return texts;
  };
}

}  // namespace marlu
