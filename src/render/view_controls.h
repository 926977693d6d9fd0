// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The view buttons, the mouse's view rules and the window layout rule, as plain functions of the
// engine's variables.

#include <cstdint>

#include "render/sys3d.h"

namespace marlu {

// Zoom is kept within this range so that "＋" never overflows to infinity and "－" never sticks
// at 0 (from where "＋" could not raise it again).
inline constexpr float kZoomMin = 1e-4f;
inline constexpr float kZoomMax = 1e4f;

// The engine's start-up state: light, Init3D, then the start view, distance, zoom and ambient.
void StartEngine(Sys3D& sys);

// Button i: 0 up, 1 down, 2 left, 3 right, 4 start view, 5 zoom out, 6 start zoom, 7 zoom in.
// Both angles are wrapped once into 0..360 afterwards. The caller redraws.
void ChangeView(Sys3D& sys, int i);

// A mouse drag turns and tilts the view by this much per pixel.
inline constexpr double kDragDegreesPerPixel = 0.5;

// One wheel notch, in the eighths of a degree that wheel events count; it zooms as one click on
// "＋" (away from the user) or "－" (towards the user).
inline constexpr int kWheelNotch = 120;

// `degrees` brought into 0..360 however far outside it lies, as repeating the buttons' wrap step
// would: 360 stays 360, 720 gives 360, -360 gives 0.
float WrapAngle(double degrees);

// A left-button drag by (dx, dy) pixels, screen y growing downwards. The figure follows the hand:
// dragging right turns its near side to the right, dragging up tilts its near side up.
//
// A turn is always a turn about the screen's vertical axis. A tilt, though, turns about the world's
// x axis, which lies across the screen only at turns 0 and 180; at 180 it lies reversed, and at 90
// and 270 it points at the viewer, where a tilt rolls the picture instead. The two angles cannot
// express a turn about the screen's horizontal axis at every turn, so the tilt takes full steps
// whose sign follows the cosine of the turn: the near side moves the way the hand moves at every
// turn that can show it, and never the opposite way (the buttons "上"/"下" scale their step with
// that cosine instead, and so barely move near 90 and 270). Both angles are then wrapped into
// 0..360 by WrapAngle.
void DragView(Sys3D& sys, int dx, int dy);

struct PanelLayout {
  std::int32_t centerX;
  std::int32_t centerY;
  int panelLeft;
  int panelTop;
};

inline constexpr int kPanelWidth = 89;
inline constexpr int kPanelHeight = 417;

// The view origin and the panel's place from the window's outer size (frame included).
PanelLayout LayoutForOuterSize(int width, int height);

}  // namespace marlu
