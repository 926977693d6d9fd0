// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Vectors in double for the posture arithmetic: the checks' floor and balance, and the overlay
// that draws what they find.

#include <cmath>

#include "render/geometry.h"

namespace marlu {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 ToVec3(Point3D p) { return {p.X, p.Y, p.Z}; }
inline Point3D ToPoint(Vec3 a) {
  return {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z)};
}
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(double k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
inline Vec3 operator*(Vec3 a, double k) { return k * a; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
// `a` at length 1; `ifZero` when it has no direction.
inline Vec3 Unit(Vec3 a, Vec3 ifZero = {}) {
  const double n = Length(a);
  return n > 0 ? (1 / n) * a : ifZero;
}

}  // namespace marlu
