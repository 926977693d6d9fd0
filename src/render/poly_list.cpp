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

void Sys3D::AddTriangle(Point3D p0, Point3D p1, Point3D p2) {
  // A full list drops the rest of the frame without serving the link.
  if (PolyCount < 0 || PolyCount >= kPolyMax) return;
  PolyEntry& e = PolyList[PolyCount];
  // Placing is a pure function of the corner, so the world corners serve both the projection
  // and the normal.
  const Point3D w[3] = {PlacePoint(p0), PlacePoint(p1), PlacePoint(p2)};
  e.Depth = 0;
  for (int i = 0; i < 3; ++i) {
    float d = 0;
    e.Pt[i] = ProjectPoint(w[i], d);
    e.Depth = static_cast<float>(double{d} + e.Depth);
  }
  const double f = LightFactor(LightDir, FaceNormal(w[0], w[1], w[2]));
  const float k = static_cast<float>((Ambient + f) / (Ambient + 1.0));
  e.Color = Rgb(Shade(ColorR, k, Ambient), Shade(ColorG, k, Ambient), Shade(ColorB, k, Ambient));
  PolyOrder[PolyCount] = PolyCount;
  ++PolyCount;
  Pump();
}

void Sys3D::DrawScene() {
  const int n = std::clamp(PolyCount, 0, kPolyMax);
  // Neighbour exchanges, n full passes: equal depths are never exchanged, so of two triangles at
  // the same depth the later one is painted over the earlier.
  for (int pass = 0; pass < n; ++pass) {
    for (int j = 0; j + 1 < n; ++j) {
      if (PolyList[PolyOrder[j]].Depth < PolyList[PolyOrder[j + 1]].Depth) {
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
