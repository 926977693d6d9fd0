// SPDX-License-Identifier: GPL-3.0-or-later
#include "robot/figure.h"

namespace marlu {
namespace {

// The robot faces the viewer: its left is the figure's +x side.
constexpr std::string_view kBoxNames[kFigureBoxes] = {
    "腰",                                          // waist
    "左股", "左もも", "左すね", "左足首", "左足",  // leg on the +x side, sole last
    "右股", "右もも", "右すね", "右足首", "右足",  // leg on the -x side
    "胴",   "胸",     "頭",                        // upper body
    "左肩", "左上腕", "左ひじ", "左前腕",          // arm on the +x side
    "右肩", "右上腕", "右ひじ", "右前腕",          // arm on the -x side
};

}  // namespace

// An out-of-range index gives an empty view instead of reading past the table.
std::string_view FigureBoxName(int index) {
  if (index < 0 || index >= kFigureBoxes) return {};
  return kBoxNames[index];
}

// Searches the 22 names in draw order by exact comparison and returns the first match.
std::optional<int> FigureBoxIndex(std::string_view name) {
  for (int i = 0; i < kFigureBoxes; ++i) {
    if (kBoxNames[i] == name) return i;
  }
  return std::nullopt;
}

// The colour is kept in color_ so that AddBox can restore it after drawing an overridden box.
void Sys3DFigureSink::SetColor(FigureColor color) {
  color_ = color;
  sys_.SetColor(color.r, color.g, color.b);
}

void Sys3DFigureSink::SetPlacement(float x, float y, float z, std::string_view rot) {
  sys_.SetPlacement(x, y, z, rot);
}

Point3D Sys3DFigureSink::PlacePoint(Point3D p) { return sys_.PlacePoint(p); }

void Sys3DFigureSink::AddBox(int index, float x1, float y1, float z1, float x2, float y2,
                             float z2) {
  // An override applies only when a table was given, the index is in range and that entry holds a
  // colour. Otherwise the box goes straight to the engine.
  const std::optional<FigureColor>* override = nullptr;
  if (overrides_ && index >= 0 && index < kFigureBoxes) {
    override = &(*overrides_)[static_cast<std::size_t>(index)];
    if (!override->has_value()) override = nullptr;
  }
  if (!override) {
    sys_.AddBox(x1, y1, z1, x2, y2, z2);
    return;
  }
  // The engine's colour is switched for this one box and then set back to color_, so the boxes
  // after it keep the figure's colour.
  const FigureColor c = **override;
  sys_.SetColor(c.r, c.g, c.b);
  sys_.AddBox(x1, y1, z1, x2, y2, z2);
  sys_.SetColor(color_.r, color_.g, color_.b);
}

void CornerFigureSink::AddBox(int index, float x1, float y1, float z1, float x2, float y2,
                              float z2) {
  // Indices outside 0 to 21 are ignored. Each corner goes through the current placement, so the
  // recorded box follows the last SetPlacement.
  if (index < 0 || index >= kFigureBoxes) return;
  BoxCorners& c = boxes_[static_cast<std::size_t>(index)];
  c[0] = placement_.Place({x1, y1, z1});
  c[1] = placement_.Place({x2, y1, z1});
  c[2] = placement_.Place({x2, y2, z1});
  c[3] = placement_.Place({x1, y2, z1});
  c[4] = placement_.Place({x1, y1, z2});
  c[5] = placement_.Place({x2, y1, z2});
  c[6] = placement_.Place({x2, y2, z2});
  c[7] = placement_.Place({x1, y2, z2});
}

}  // namespace marlu
