#pragma once
// The view buttons and the window layout rule, as plain functions of the engine's variables.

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
