// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the engine's pixels go: the window's persistent image in the program
// (platform/qt_surface.h), a recording surface in the tests.

#include <cstdint>

#include "render/geometry.h"

namespace marlu {

class DrawSurface {
 public:
  virtual ~DrawSurface() = default;
  // Clear the whole image to the background colour.
  virtual void Clear() = 0;
  virtual void SetFillColor(std::uint32_t color) = 0;
  virtual void SetForeColor(std::uint32_t color) = 0;
  // Solid: polygons are filled in the fill colour and outlined in the fore colour.
  // Transparent: outlined only.
  virtual void SetFillSolid(bool solid) = 0;
  virtual bool FillSolid() const = 0;
  virtual void Polygon(const ScreenPoint* points, int count) = 0;
  // Show the finished image on the screen.
  virtual void Refresh() = 0;
};

}  // namespace marlu
