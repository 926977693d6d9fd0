// SPDX-License-Identifier: GPL-3.0-or-later
// The box primitive: two opposite corners, twelve triangles (four when flat along z).
#include "render/sys3d.h"

namespace marlu {

void Sys3D::AddBox(float x1, float y1, float z1, float x2, float y2, float z2) {
  if (ListFull()) return;
  const Corner a = MakeCorner({x1, y1, z1});
  const Corner b = MakeCorner({x2, y1, z1});
  const Corner c = MakeCorner({x2, y2, z1});
  const Corner d = MakeCorner({x1, y2, z1});
  const Corner e = MakeCorner({x1, y1, z2});
  const Corner f = MakeCorner({x2, y1, z2});
  const Corner g = MakeCorner({x2, y2, z2});
  const Corner h = MakeCorner({x1, y2, z2});
  // The corner order of each triangle decides its normal: with the corners given low to high on
  // every axis, all normals point into the box.
  AddCorners(a, b, c);  // face at z1
  AddCorners(a, c, d);
  AddCorners(g, f, e);  // face at z2
  AddCorners(e, h, g);
  // A plate flat along z is its two faces alone, lying on one another.
  if (z1 == z2) return;
  AddCorners(c, b, f);  // face at x2
  AddCorners(c, f, g);
  AddCorners(d, h, e);  // face at x1
  AddCorners(d, e, a);
  AddCorners(a, e, f);  // face at y1
  AddCorners(a, f, b);
  AddCorners(c, g, h);  // face at y2
  AddCorners(c, h, d);
}

}  // namespace marlu
