// SPDX-License-Identifier: GPL-3.0-or-later
// A build without the collision library: nothing is checked, and CollisionsChecked says so.
#include "analysis/collision.h"

namespace marlu {

bool CollisionsChecked() { return false; }

void FindCollisions(const FigureBoxes&, const std::vector<std::pair<int, int>>&, double,
                    std::vector<BoxCollision>&) {}

}  // namespace marlu
