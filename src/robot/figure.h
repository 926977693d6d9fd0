// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The figure as a sequence of boxes, for whoever consumes it: the engine that draws it, or the
// posture analysis that records where each box stands. Both receive the same calls from the same
// table through the same placement arithmetic, so what is checked is what is drawn.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "render/geometry.h"
#include "render/placement.h"
#include "render/sys3d.h"

namespace marlu {

// The figure's boxes, numbered 0 to 21 in the order it draws them.
inline constexpr int kFigureBoxes = 22;

// The base point at which the window builds the figure.
inline constexpr Point3D kFigureBase{0, 0, 200};

// Each box's short name, used in every message about it: "腰", "左上腕", "右すね", ... The robot
// faces the viewer, so its left side (channels 1-10) is the +x side. Empty outside 0 to 21.
std::string_view FigureBoxName(int index);
// The index of a box named `name`; nothing for an unknown name.
std::optional<int> FigureBoxIndex(std::string_view name);

struct FigureColor {
  std::int16_t r = 0;
  std::int16_t g = 0;
  std::int16_t b = 0;
};

// Receives the figure, in the order the figure is built.
class FigureSink {
 public:
  virtual ~FigureSink() = default;
  virtual void SetColor(FigureColor color) = 0;
  virtual void SetPlacement(float x, float y, float z, std::string_view rot) = 0;
  // A point of the current placement carried into the world.
  virtual Point3D PlacePoint(Point3D p) = 0;
  // Box `index` (0 to 21) in the current placement and colour, two opposite corners in the order
  // that decides its faces.
  virtual void AddBox(int index, float x1, float y1, float z1, float x2, float y2, float z2) = 0;
  // A joint of `channel` turning about the figure's axis `letter` begins a part, hung from the
  // waist (`fromWaist`) or from the part before; its placement follows. Only a sink that needs the
  // figure's tree (the physics model) looks at it.
  virtual void BeginPart(int /*channel*/, char /*letter*/, bool /*fromWaist*/) {}
};

// Per box, a fill colour that replaces the figure's own while drawing; nothing keeps it.
using BoxColorOverrides = std::array<std::optional<FigureColor>, kFigureBoxes>;

// Draws the figure through the engine. Without overrides the engine receives exactly the calls
// it always did; an overridden box is drawn in its colour and the figure's colour is set again
// right after it.
class Sys3DFigureSink final : public FigureSink {
 public:
  explicit Sys3DFigureSink(Sys3D& sys, const BoxColorOverrides* overrides = nullptr)
      : sys_(sys), overrides_(overrides) {}
  void SetColor(FigureColor color) override;
  void SetPlacement(float x, float y, float z, std::string_view rot) override;
  Point3D PlacePoint(Point3D p) override;
  void AddBox(int index, float x1, float y1, float z1, float x2, float y2, float z2) override;

 private:
  Sys3D& sys_;
  const BoxColorOverrides* overrides_;
  FigureColor color_;
};

// A box's eight corners in world space, in the engine's corner order: with the corners (x1, y1,
// z1) and (x2, y2, z2) of the table, a = (x1,y1,z1), b = (x2,y1,z1), c = (x2,y2,z1),
// d = (x1,y2,z1), e = (x1,y1,z2), f = (x2,y1,z2), g = (x2,y2,z2), h = (x1,y2,z2).
using BoxCorners = std::array<Point3D, 8>;
using FigureBoxes = std::array<BoxCorners, kFigureBoxes>;

// Records every box's world corners; draws nothing.
class CornerFigureSink final : public FigureSink {
 public:
  void SetColor(FigureColor) override {}
  void SetPlacement(float x, float y, float z, std::string_view rot) override {
    placement_.Set(x, y, z, rot);
  }
  Point3D PlacePoint(Point3D p) override { return placement_.Place(p); }
  void AddBox(int index, float x1, float y1, float z1, float x2, float y2, float z2) override;

  const FigureBoxes& Boxes() const { return boxes_; }

 private:
  Placement placement_;
  FigureBoxes boxes_{};
};

}  // namespace marlu
