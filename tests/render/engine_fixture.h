// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An engine on a recording surface, with the link's pump counted.

#include <gtest/gtest.h>

#include <cstdint>

#include "render/sys3d.h"
#include "support/fake_toolkit.h"
#include "support/recording_surface.h"

namespace marlu::testing {

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    sys.SetPump([this] { ++pumps; });
  }

  // Started, looking straight along z with no zoom and the centre at the origin: a point
  // (x, y, z) lands on pixel (x, -y) while |z| is small against the distance, and its depth is z.
  void StartFlatView() {
    sys.Init3D();
    sys.ViewTilt = 0;
    sys.ViewTurn = 0;
    sys.ViewDistance = 1e7f;
    sys.Zoom = 1;
    sys.CenterX = 0;
    sys.CenterY = 0;
    sys.LightFollowsView = false;
  }

  static std::uint32_t Packed(int r, int g, int b) {
    return static_cast<std::uint32_t>(r + 256 * g + 65536 * b);
  }

  FakeToolkit toolkit;
  RecordingSurface surface;
  Sys3D sys{toolkit, surface};
  int pumps = 0;
};

}  // namespace marlu::testing
