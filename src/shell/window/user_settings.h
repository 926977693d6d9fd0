// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The few choices the window remembers across runs, in the user's configuration folder
// (on Linux $XDG_CONFIG_HOME/sim-marlu/sim-marlu.ini, by default under ~/.config).

#include <string_view>

namespace marlu {

// The posture overlay (姿勢チェック) is shown.
inline constexpr std::string_view kPostureCheckKey = "view/postureCheck";

bool ReadUserSetting(std::string_view key, bool fallback);
void WriteUserSetting(std::string_view key, bool value);

}  // namespace marlu
