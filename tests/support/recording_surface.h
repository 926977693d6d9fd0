// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A drawing surface that records what it is asked to do.

#include <cstdint>
#include <functional>
#include <vector>

#include "render/draw_surface.h"

namespace marlu::testing {

class RecordingSurface : public DrawSurface {
 public:
  struct Poly {
    ScreenPoint pts[3];
    std::uint32_t fill;
    std::uint32_t fore;
    bool solid;
  };
  std::vector<Poly> polys;
  int clears = 0;
  int refreshes = 0;
  std::uint32_t fill = 0;
  std::uint32_t fore = 0;
  bool solid = true;
  // Runs on every Refresh, e.g. to let a fake clock advance by the duration of a frame.
  std::function<void()> onRefresh;

  void Clear() override {
    ++clears;
    polys.clear();
  }
  void SetFillColor(std::uint32_t c) override { fill = c; }
  void SetForeColor(std::uint32_t c) override { fore = c; }
  void SetFillSolid(bool s) override { solid = s; }
  bool FillSolid() const override { return solid; }
  void Polygon(const ScreenPoint* p, int count) override {
    Poly poly{};
    for (int i = 0; i < count && i < 3; ++i) poly.pts[i] = p[i];
    poly.fill = fill;
    poly.fore = fore;
    poly.solid = solid;
    polys.push_back(poly);
  }
  void Refresh() override {
    ++refreshes;
    if (onRefresh) onRefresh();
  }
};

}  // namespace marlu::testing
