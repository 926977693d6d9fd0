// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The arithmetic of a placement: a rotation text read into turns, and a local point carried into
// the world by those turns and a translation. The engine draws through it, and the posture
// analysis places the same figure through it without drawing.

#include <string>
#include <string_view>
#include <vector>

#include "render/geometry.h"

namespace marlu {

// One turn of a rotation text: its letter and the cosine and sine of its angle.
struct PlacementTurn {
  char axis;
  double c;
  double s;
};

// Reads a rotation text ("Y12.5:X-3", parts applied left to right) into `turns`. Empty parts,
// zero angles and letters other than X, Y and Z turn nothing and are left out.
void ReadPlacementTurns(std::string_view rot, std::vector<PlacementTurn>& turns);

// The same turns as ReadPlacementTurns(rot) gives, for `turns` read from `last`. A joint's text
// is its own part in front of its parent's: when `rot` is `last` with one part put in front, only
// that part is read.
void UpdatePlacementTurns(std::string_view last, std::string_view rot,
                          std::vector<PlacementTurn>& turns);

// `p` turned by `turns` in order, then moved by (x, y, z); every step is stored as a single.
Point3D ApplyPlacement(const std::vector<PlacementTurn>& turns, float x, float y, float z,
                       Point3D p);

// A placement of its own, for placing points without an engine.
class Placement {
 public:
  void Set(float x, float y, float z, std::string_view rot) {
    x_ = x;
    y_ = y;
    z_ = z;
    UpdatePlacementTurns(text_, rot, turns_);
    text_.assign(rot);
  }
  Point3D Place(Point3D p) const { return ApplyPlacement(turns_, x_, y_, z_, p); }

 private:
  float x_ = 0;
  float y_ = 0;
  float z_ = 0;
  std::vector<PlacementTurn> turns_;
  // The text that turns_ were read from.
  std::string text_;
};

}  // namespace marlu
