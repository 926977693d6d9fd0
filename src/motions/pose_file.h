// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pose file: the current pose saved as a one-row motion file in the program's folder.

#include <string>
#include <string_view>

#include "common/text_files.h"
#include "common/toolkit.h"
#include "robot/channel_table.h"

namespace marlu {

// What every failed save shows.
inline constexpr std::string_view kSaveFailedMessage = "ファイルが保存できませんでした。";

// "@30", then every channel's letter and logical position (upper-case hex), then ",+00!00":
// 82 characters that play back to the saved pose in 768 ms and end.
std::string PoseFileLine(const ChannelTable& table);

// Whether `fileN` + ".txt" names a file directly in the program's folder that every supported
// system can create and a user finds again: not empty nor only blanks, no path separator, none of
// <>:"|?* , no control character, no device name.
bool IsPoseFileName(std::string_view fileN);

// Why IsPoseFileName refuses `fileN`, for the user (Japanese); empty when it does not.
std::string PoseFileNameProblem(std::string_view fileN);

// SaveP_Click: writes PoseFileLine and CR LF to fileN + ".txt" in the program's folder, replacing
// a file of that name. Any failure, a name refused by IsPoseFileName included, shows
// "ファイルが保存できませんでした。" followed by a line that says why, and leaves the folder as it
// was. True when the file was saved.
bool SavePose(ToolkitServices& toolkit, const TextFiles& files, const ChannelTable& table,
              std::string_view fileN);

}  // namespace marlu
