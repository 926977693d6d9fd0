// SPDX-License-Identifier: GPL-3.0-or-later
// The polygon list of one frame: shading when a triangle is added, the far-to-near sort and the
// painting. The link's receive pump runs after every added triangle, every exchange of the sort
// and every painted triangle, so the serial line is answered while a frame is in progress.
#include <algorithm>
#include <cmath>
#include <utility>

#include "render/sys3d.h"

namespace marlu {

bool Sys3D::BeginScene() {
  if (!Sys3DStarted) {
    toolkit_.ShowMessage("描画システムが起動していません");
    toolkit_.EndProgram();
    return false;
  }
  PolyCount = 0;
  ResetPlacement();
  return true;
}

void Sys3D::SetColor(std::int16_t r, std::int16_t g, std::int16_t b) {
  ColorR = r;
  ColorG = g;
  ColorB = b;
}

std::uint32_t Sys3D::Shade(std::int16_t base, float k, float ambient) {
  // The ambient share enters twice: in k, and once more before rounding down.
  const double v = std::floor(double{k} * base + ambient);
  // Also keeps a NaN (from a nonsensical Ambient) and negative base colours out of the packing.
  if (!(v > 0)) return 0;
  if (v > 255) return 255;
  return static_cast<std::uint32_t>(v);
}

Sys3D::Corner Sys3D::MakeCorner(Point3D local) const {
  Corner c;
  c.world = PlacePoint(local);
  c.screen = ProjectPoint(c.world, c.depth);
  return c;
}

void Sys3D::AddTriangle(Point3D p0, Point3D p1, Point3D p2) {
  if (ListFull()) return;
  AddCorners(MakeCorner(p0), MakeCorner(p1), MakeCorner(p2));
}

void Sys3D::AddCorners(const Corner& c0, const Corner& c1, const Corner& c2) {
  // A full list drops the rest of the frame without serving the link.
  if (ListFull()) return;
  PolyEntry& e = PolyList[PolyCount];
  const Corner* c[3] = {&c0, &c1, &c2};
  e.Depth = 0;
  for (int i = 0; i < 3; ++i) {
    e.Pt[i] = c[i]->screen;
    e.Depth = static_cast<float>(double{c[i]->depth} + e.Depth);
  }
  const double f = LightFactor(LightDir, FaceNormal(c0.world, c1.world, c2.world));
  const float k = static_cast<float>((Ambient + f) / (Ambient + 1.0));
  e.Color = Rgb(Shade(ColorR, k, Ambient), Shade(ColorG, k, Ambient), Shade(ColorB, k, Ambient));
  PolyOrder[PolyCount] = PolyCount;
  ++PolyCount;
  Pump();
}

void Sys3D::DrawScene() {
  const int n = std::clamp(PolyCount, 0, kPolyMax);
  // Neighbour exchanges, n full passes: equal depths are never exchanged, so of two triangles at
  // the same depth the later one is painted over the earlier. The depths travel with their
  // indices in an array of their own, sparing each comparison a lookup through the list.
  for (int j = 0; j < n; ++j) sortDepth_[j] = PolyList[PolyOrder[j]].Depth;
  for (int pass = 0; pass < n; ++pass) {
    for (int j = 0; j + 1 < n; ++j) {
      if (sortDepth_[j] < sortDepth_[j + 1]) {
        std::swap(sortDepth_[j], sortDepth_[j + 1]);
        std::swap(PolyOrder[j], PolyOrder[j + 1]);
        Pump();
      }
    }
  }
  surface_.Clear();
  for (int j = 0; j < n; ++j) {
    const PolyEntry& e = PolyList[PolyOrder[j]];
    DrawTriangle(e.Pt[0], e.Pt[1], e.Pt[2], e.Color);
    Pump();
  }
  // The picture is shown at the display's next frame; waiting for it is part of the refresh.
  pacer_.AwaitSlot();
  surface_.Refresh();
}

void Sys3D::DrawTriangle(ScreenPoint q0, ScreenPoint q1, ScreenPoint q2, std::uint32_t color) {
  triBuf_[0] = q0;
  triBuf_[1] = q1;
  triBuf_[2] = q2;
  SetDrawColor(color);
  surface_.Polygon(triBuf_, 3);
}

void Sys3D::SetDrawColor(std::uint32_t color) {
  surface_.SetFillColor(color);
  surface_.SetForeColor(color);
}

}  // namespace marlu
