// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plane geometry of the support polygon: the hull of the points on the floor, a point's margin
// to its edge, and the point of its edge a roll turns about. The static checks and the physics
// (its contacts' support and centre of pressure) measure with the same.

#include <vector>

namespace marlu {

// A point on the floor, in the floor's own two directions.
struct V2 {
  double x = 0, y = 0;
};

// Counter-clockwise hull (Andrew's monotone chain); collinear points are dropped.
std::vector<V2> Hull(std::vector<V2> p);

// Signed distance from `p` to the edge of the convex polygon `h` (counter-clockwise): positive
// inside. A segment or a point has no inside.
double SignedMargin(V2 p, const std::vector<V2>& h);

// The point of the polygon's boundary nearest `c`.
V2 NearestOnBoundary(V2 c, const std::vector<V2>& h);

}  // namespace marlu
