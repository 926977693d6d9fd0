// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DEF.INI: three header lines, then one line per channel (direction, -, home value, trim, -, -, -,
// display name).

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_files.h"
#include "common/toolkit.h"
#include "robot/channel_table.h"

namespace marlu {

struct DefIni {
  std::string firstPoseLine;           // "@01" and the 24 neutral positions
  std::vector<std::string> axisNames;  // field 8 of every channel line that has one
  // Field 8 by channel (index 1 to 24); empty where the channel's line has none. The axis list
  // above is positional and skips such channels; this one keeps every name at its channel.
  ChannelArray<std::string> channelNames;
  // Values that were read, but not as written ("DEF.INI:5: the trim 99999999999999999999 is
  // beyond -32768 to 32767 and is taken as 32767", "DEF.INI:6: the direction 10 is more than one
  // character; only its last is read, and it is taken as normal"), in English; the table is usable
  // all the same.
  std::vector<std::string> notes;
};

inline constexpr std::string_view kDefIniName = "DEF.INI";
inline constexpr std::string_view kDefIniMissing =
    "アプリケーションと同じフォルダに初期設定ファイル（DEF.INI）を用意してください。\n"
    "エラーのためアプリケーションを終了します。";

// A real table has some 30 short lines; anything this large is not one, and is not read whole.
inline constexpr std::size_t kDefIniMaxBytes = 1 << 20;

// Fills the table from the text of DEF.INI. On a file that is too short or a channel line with too
// few fields, `error` gets the message naming the line at fault and nothing is returned; the
// message calls the file `name`, and `english` (when given) gets the same in English.
std::optional<DefIni> ParseDefIni(std::string_view text, ChannelTable& table, std::string& error,
                                  std::string_view name = kDefIniName,
                                  std::string* english = nullptr);

// Reads DEF.INI from the program's folder, or from `path` when one is given. When it is missing or
// unusable, shows the message (naming the file read), tells `explain` why in English ("PATH:
// reason"; the box is then left out where it would only repeat that on the standard error), and
// ends the program; nothing is returned then. With no `path` and more than one place in
// `lookedIn` (an installed program), the message for a missing file names every place.
std::optional<DefIni> ReadDefIni(ToolkitServices& toolkit, const TextFiles& files,
                                 ChannelTable& table, const std::string& path = {},
                                 const std::function<void(const std::string&)>& explain = {},
                                 const std::vector<std::string>& lookedIn = {});

// "A, B or C", for messages that name where DEF.INI was looked for.
std::string PlacesText(const std::vector<std::string>& places, std::string_view lastJoin);

}  // namespace marlu
