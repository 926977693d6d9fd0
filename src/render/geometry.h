// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace marlu {

// A point or direction in local, world or view space.
struct Point3D {
  float X = 0;
  float Y = 0;
  float Z = 0;
};

// A pixel of the drawing surface, origin top left, y downwards.
struct ScreenPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
};

// An RGB colour: red in the lowest byte, then green, then blue.
inline constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r | (g << 8) | (b << 16);
}

}  // namespace marlu
