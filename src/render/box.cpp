// The box primitive: two opposite corners, twelve triangles (four when flat along z).
#include "render/sys3d.h"

namespace marlu {

void Sys3D::AddBox(float x1, float y1, float z1, float x2, float y2, float z2) {
  const Point3D a{x1, y1, z1};
  const Point3D b{x2, y1, z1};
  const Point3D c{x2, y2, z1};
  const Point3D d{x1, y2, z1};
  const Point3D e{x1, y1, z2};
  const Point3D f{x2, y1, z2};
  const Point3D g{x2, y2, z2};
  const Point3D h{x1, y2, z2};
  // The corner order of each triangle decides its normal: with the corners given low to high on
  // every axis, all normals point into the box.
  AddTriangle(a, b, c);  // face at z1
  AddTriangle(a, c, d);
  AddTriangle(g, f, e);  // face at z2
  AddTriangle(e, h, g);
  // A plate flat along z is its two faces alone, lying on one another.
  if (z1 == z2) return;
  AddTriangle(c, b, f);  // face at x2
  AddTriangle(c, f, g);
  AddTriangle(d, h, e);  // face at x1
  AddTriangle(d, e, a);
  AddTriangle(a, e, f);  // face at y1
  AddTriangle(a, f, b);
  AddTriangle(c, g, h);  // face at y2
  AddTriangle(c, h, d);
}

}  // namespace marlu
