// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/support_polygon.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace marlu {
namespace {

// Below this many points the octagon's sorting out costs more than the hull it spares.
constexpr std::size_t kFewPoints = 16;

// Twice the signed area of triangle o, a, b, positive when b lies left of o→a: o=(0,0), a=(1,0),
// b=(0,1) gives 1·1 − 0·0 = 1.
double Cross2(V2 o, V2 a, V2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Leaves out the points strictly inside the octagon of the extreme points, which cannot be on
// the hull; most of the figure's corners go here.
void DropInner(std::vector<V2>& p) {
  if (p.size() < kFewPoints) return;
  // Every direction starts at point 0, so the scan begins at 1.
  std::array<std::size_t, 8> ext{};
  auto key = [](const V2& v, int k) {
    switch (k) {
      case 0:
        return v.x;
      case 1:
        return v.x + v.y;
      case 2:
        return v.y;
      case 3:
        return v.y - v.x;
      case 4:
        return -v.x;
      case 5:
        return -v.x - v.y;
      case 6:
        return -v.y;
      default:
        return v.x - v.y;
    }
  };
  for (std::size_t i = 1; i < p.size(); ++i) {
    for (int k = 0; k < 8; ++k) {
      // Strict comparison keeps the earliest point when several tie.
      if (key(p[i], k) > key(p[ext[k]], k)) ext[k] = i;
    }
  }
  std::array<V2, 8> oct;
  for (int k = 0; k < 8; ++k) oct[k] = p[ext[k]];
  auto inside = [&](const V2& v) {
    for (int k = 0; k < 8; ++k) {
      const V2& a = oct[k];
      const V2& b = oct[(k + 1) % 8];
      // Two directions can share one extreme point; the zero-length edge between them would give
      // Cross2 zero and reject every point.
      if (a.x == b.x && a.y == b.y) continue;
      // Points on an octagon edge count as outside and are kept, so only strictly inner points go.
      if (Cross2(a, b, v) <= 0) return false;
    }
    return true;
  };
  p.erase(std::remove_if(p.begin(), p.end(), inside), p.end());
}

}  // namespace

std::vector<V2> Hull(std::vector<V2> p) {
  DropInner(p);
  std::sort(p.begin(), p.end(), [](V2 a, V2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  // Fewer than three points come back sorted, with no hull built.
  if (p.size() < 3) return p;
  // Each chain pushes each point at most once, so 2n slots suffice.
  std::vector<V2> h(2 * p.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && Cross2(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // t stops the upper chain from popping back into the finished lower chain.
  for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross2(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  // Both chains end at the first point, so its repeat is cut off.
  h.resize(k - 1);
  return h;
}

namespace {

double SegmentDistance(V2 p, V2 a, V2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // A zero-length edge measures to its endpoint a.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

double SignedMargin(V2 p, const std::vector<V2>& h) {
  if (h.empty()) return 0;
  if (h.size() == 1) return -std::hypot(p.x - h[0].x, p.y - h[0].y);
  double nearest = INFINITY;
  // A segment or point never counts as inside, so its margin is negative.
  bool inside = h.size() >= 3;
  for (std::size_t i = 0; i < h.size(); ++i) {
    const V2 a = h[i];
    const V2 b = h[(i + 1) % h.size()];
    nearest = std::min(nearest, SegmentDistance(p, a, b));
    // A point exactly on an edge stays inside, giving margin 0.
    if (Cross2(a, b, p) < 0) inside = false;
  }
  return inside ? nearest : -nearest;
}

V2 NearestOnBoundary(V2 c, const std::vector<V2>& h) {
  if (h.size() == 1) return h[0];
  V2 best = h[0];
  double bestD = INFINITY;
  // Two points make one edge; wrapping around would measure it twice.
  const std::size_t edges = h.size() == 2 ? 1 : h.size();
  for (std::size_t i = 0; i < edges; ++i) {
    const V2 a = h[i];
    const V2 b = h[(i + 1) % h.size()];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t =
        len2 > 0 ? std::clamp(((c.x - a.x) * dx + (c.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
    const V2 q{a.x + t * dx, a.y + t * dy};
    const double d = std::hypot(c.x - q.x, c.y - q.y);
    if (d < bestD) {
      bestD = d;
      best = q;
    }
  }
  return best;
}

}  // namespace marlu
