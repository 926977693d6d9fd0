// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drawing engine: placements given by a translation and a rotation text, the view transform,
// flat shading with one light, the depth-sorted polygon list and the box primitive.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/toolkit.h"
#include "render/draw_surface.h"
#include "render/frame_pacer.h"
#include "render/geometry.h"
#include "render/placement.h"

namespace marlu {

// Degrees to radians; slightly less than pi/180, and used as it stands.
inline constexpr double kRadians = 0.017453292519444445;

// One triangle ready to draw.
struct PolyEntry {
  ScreenPoint Pt[3];
  float Depth = 0;  // sum of the corners' view depths; greater is farther
  std::uint32_t Color = 0;
};

class Sys3D {
 public:
  static constexpr int kPolyMax = 1000;

  Sys3D(ToolkitServices& toolkit, DrawSurface& surface);

  // The link's receive pump, called after every triangle added, every exchange of the sort and
  // every triangle drawn. The engine knows nothing else of the link.
  void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }

  // Paces the refresh at the end of DrawScene to the display; unpaced until the window sets the
  // display's frame interval.
  FramePacer& Pacer() { return pacer_; }

  // Engine variables.
  bool Sys3DStarted = false;
  float ViewDistance = 0;
  float Zoom = 0;
  float Ambient = 0;
  float ViewTilt = 0;
  float ViewTurn = 0;
  Point3D LightDir;
  bool LightFollowsView = false;
  std::int32_t CenterX = 0;
  std::int32_t CenterY = 0;
  float PlaceX = 0;
  float PlaceY = 0;
  float PlaceZ = 0;
  std::string PlaceRot;

  // Base colour of the triangles that follow.
  std::int16_t ColorR = 0;
  std::int16_t ColorG = 0;
  std::int16_t ColorB = 0;

  std::array<PolyEntry, kPolyMax> PolyList{};
  std::array<std::int32_t, kPolyMax> PolyOrder{};
  std::int32_t PolyCount = 0;

  void Init3D();
  void ResetPlacement();
  void SetPlacement(float x, float y, float z, std::string_view rot);
  Point3D PlacePoint(Point3D p) const;
  ScreenPoint ProjectPoint(Point3D p, float& depth) const;
  static Point3D FaceNormal(Point3D p0, Point3D p1, Point3D p2);
  // `n` is working storage, as the caller passes a temporary.
  double LightFactor(Point3D l, Point3D n) const;

  // False when the engine was never started: the message has been shown and the program ended.
  bool BeginScene();
  void SetColor(std::int16_t r, std::int16_t g, std::int16_t b);
  void AddTriangle(Point3D p0, Point3D p1, Point3D p2);
  void DrawScene();
  void DrawTriangle(ScreenPoint q0, ScreenPoint q1, ScreenPoint q2, std::uint32_t color);
  void SetDrawColor(std::uint32_t color);
  void AddBox(float x1, float y1, float z1, float x2, float y2, float z2);

 private:
  // Tilt, then turn: world or direction to view coordinates, each step stored as singles.
  Point3D ToView(Point3D p) const;
  // A rotation text read once per SetPlacement: each turn's letter and cosine and sine.
  using Turn = PlacementTurn;

  // Cosine and sine of a view angle, recomputed only when the angle changes.
  struct AngleTrig {
    std::uint32_t bits = 0;
    bool valid = false;
    double c = 1;
    double s = 0;
    void Update(float degrees);
  };

  // A triangle corner placed into the world and projected. Both are pure functions of the
  // local point, so a box places and projects each of its eight corners once for all twelve
  // triangles, with the same result as AddTriangle doing it per triangle.
  struct Corner {
    Point3D world;
    ScreenPoint screen;
    float depth = 0;
  };

  void Pump() {
    if (pump_) pump_();
  }
  bool ListFull() const { return PolyCount < 0 || PolyCount >= kPolyMax; }
  Corner MakeCorner(Point3D local) const;
  void AddCorners(const Corner& c0, const Corner& c1, const Corner& c2);
  // Reads PlaceRot into turns_. PlacePoint calls it too when PlaceRot was assigned directly, so
  // the result never depends on how the text got there.
  void ReadTurns() const;
  static std::uint32_t Shade(std::int16_t base, float k, float ambient);

  ToolkitServices& toolkit_;
  DrawSurface& surface_;
  std::function<void()> pump_;
  FramePacer pacer_;
  // Caches of values derived from the public variables; the engine runs on one thread.
  mutable std::vector<Turn> turns_;
  mutable std::string turnsText_;
  mutable AngleTrig tilt_;
  mutable AngleTrig turn_;
  ScreenPoint triBuf_[3];
  std::array<float, kPolyMax> sortDepth_{};
};

}  // namespace marlu
