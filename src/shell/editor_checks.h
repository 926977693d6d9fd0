// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The posture checks behind the motion editor's 確認 column.

#include "analysis/robot_description.h"
#include "robot/channel_table.h"
#include "shell/motion_editor.h"

namespace marlu {

// The frame rate at which a row's motion is followed, as --check follows a file.
inline constexpr double kEditorCheckFrameHz = 60;

// The findings, in words, of the motion that reaches a row, every frame analysed, on the figure
// whose home is `table`'s neutral pose.
RowChecker PostureRowChecker(const ChannelTable& table, const RobotDescription& description);

}  // namespace marlu
