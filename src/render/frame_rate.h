// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame rate taken where none is known: a display's usual rate. A display that does not say
// its rate is paced at it, and the posture checks follow a motion at it, frame by frame.

namespace marlu {

inline constexpr double kUsualFrameHz = 60;

}  // namespace marlu
