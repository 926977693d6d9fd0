// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The posture checks behind the motion editor's 確認 column.

#include <memory>

#include "analysis/posture.h"
#include "motions/playback_path.h"

namespace marlu {

// The findings, in words, of the motion that reaches a row, every frame analysed (at
// kUsualFrameHz, as --check follows a file), on `model`'s figure (the window's, whose home is the
// channel table's neutral pose).
RowChecker PostureRowChecker(std::shared_ptr<const PostureModel> model);

}  // namespace marlu
