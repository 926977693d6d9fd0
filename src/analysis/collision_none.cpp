// SPDX-License-Identifier: GPL-3.0-or-later
// A build without the collision library: its checks test no collisions, and say so.
#include "analysis/collision.h"

namespace marlu {

const CollisionCheck& BuiltInCollisionCheck() { return NoCollisionCheck(); }

}  // namespace marlu
