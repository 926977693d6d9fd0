// SPDX-License-Identifier: GPL-3.0-or-later
// Mirroring a pose: the figure's boxes land where the original's reflections stand, and twice
// gives the pose back.
#include "motions/mirror.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/posture.h"

namespace marlu {
namespace {

// Box k's partner on the figure's other side: the legs' 1-5 and 6-10, the arms' 14-17 and 18-21;
// the waist, torso, chest and head are their own.
int PartnerBox(int k) {
  if (k >= 1 && k <= 5) return k + 5;
  if (k >= 6 && k <= 10) return k - 5;
  if (k >= 14 && k <= 17) return k + 4;
  if (k >= 18 && k <= 21) return k - 4;
  return k;
}

// How far the boxes of `mirrored` stand from the reflections (x to -x) of `original`'s partner
// boxes: the largest distance of a corner to the nearest reflected corner.
double Mismatch(const FigureBoxes& mirrored, const FigureBoxes& original) {
  double worst = 0;
  for (int k = 0; k < kFigureBoxes; ++k) {
    for (const Point3D& c : mirrored[static_cast<std::size_t>(k)]) {
      double nearest = 1e9;
      for (const Point3D& o : original[static_cast<std::size_t>(PartnerBox(k))]) {
        nearest =
            std::min(nearest, std::hypot(double{c.X} + o.X, double{c.Y} - o.Y, double{c.Z} - o.Z));
      }
      worst = std::max(worst, nearest);
    }
  }
  return worst;
}

ChannelPositions ServoPositions(const ChannelTable& t, const std::array<std::uint8_t, 24>& pos) {
  ChannelPositions servo{};
  for (int n = 1; n <= kChannels; ++n) {
    servo[n] = static_cast<std::int16_t>(
        t.ServoFromLogical(n, pos[static_cast<std::size_t>(n - 1)]) & 0xFF);
  }
  return servo;
}

struct TableCase {
  const char* name;
  bool reversedAndTrimmed;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class MirrorTest : public ::testing::TestWithParam<TableCase> {
 protected:
  ChannelTable t;
  std::array<std::uint8_t, kChannels> home{};

  void SetUp() override {
    for (int n = 1; n <= kChannels; ++n) {
      if (GetParam().reversedAndTrimmed) {
        t.Reverse[n] = (n % 3 == 0) ? -1 : 0;
        t.Trim[n] = static_cast<std::int16_t>((n % 7) - 3);
      }
      t.NeutralPos[n] = t.ServoFromLogical(n, 0x80);
      home[static_cast<std::size_t>(n - 1)] = 0x80;
    }
  }
};

TEST_P(MirrorTest, BoxesAreTheOriginalsReflectedInTheMiddlePlane) {
  // The figure's own asymmetry: its home pose against its own reflection (one knee stands 10
  // units further out than the other).
  const FigureBoxes homeBoxes = PlaceFigure(t.NeutralPos, ServoPositions(t, home));
  const double ownAsymmetry = Mismatch(homeBoxes, homeBoxes);
  EXPECT_GT(ownAsymmetry, 5);
  EXPECT_LT(ownAsymmetry, 15);

  // Every channel somewhere else, on both sides differently.
  std::array<std::uint8_t, kChannels> pose{};
  for (int n = 1; n <= kChannels; ++n) {
    pose[static_cast<std::size_t>(n - 1)] = static_cast<std::uint8_t>(0x80 + (n * 37) % 81 - 40);
  }
  std::array<std::uint8_t, kChannels> mirrored = pose;
  EXPECT_EQ(MirrorPose(t, mirrored), 0);
  const FigureBoxes original = PlaceFigure(t.NeutralPos, ServoPositions(t, pose));
  const FigureBoxes reflected = PlaceFigure(t.NeutralPos, ServoPositions(t, mirrored));
  // Far from its reflection before, on it (up to the figure's asymmetry) after.
  EXPECT_GT(Mismatch(original, original), 50);
  EXPECT_LE(Mismatch(reflected, original), ownAsymmetry + 1);

  // Twice gives the pose back.
  EXPECT_EQ(MirrorPose(t, mirrored), 0);
  EXPECT_EQ(mirrored, pose);
}

TEST_P(MirrorTest, SideCopyMakesAPoseItsOwnMirrorImage) {
  std::array<std::uint8_t, kChannels> pose{};
  for (int n = 1; n <= kChannels; ++n) {
    pose[static_cast<std::size_t>(n - 1)] = static_cast<std::uint8_t>(0x80 + (n * 37) % 81 - 40);
  }
  for (const bool leftToRight : {true, false}) {
    std::array<std::uint8_t, kChannels> copied = pose;
    EXPECT_EQ(CopySide(t, copied, leftToRight), 0);
    const int from = leftToRight ? 1 : 11;
    for (int n = 1; n <= kChannels; ++n) {
      const bool source = n >= from && n < from + 10;
      if (source || n > 20) {
        EXPECT_EQ(copied[static_cast<std::size_t>(n - 1)], pose[static_cast<std::size_t>(n - 1)])
            << "channel " << n << " changed";
      }
    }
    // Both sides alike: mirroring changes no limb any more.
    std::array<std::uint8_t, kChannels> mirrored = copied;
    MirrorPose(t, mirrored);
    for (int n = 1; n <= 20; ++n) {
      EXPECT_EQ(mirrored[static_cast<std::size_t>(n - 1)], copied[static_cast<std::size_t>(n - 1)])
          << "channel " << n << ", left to right: " << leftToRight;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, MirrorTest,
                         ::testing::Values(TableCase{"Plain", false},
                                           TableCase{"ReversedAndTrimmed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MirrorPoseTest, PositionsPastTheEndsStopThereAndAreCounted) {
  ChannelTable t;
  for (int n = 1; n <= kChannels; ++n) t.NeutralPos[n] = 0x80;
  std::array<std::uint8_t, kChannels> pose{};
  pose.fill(0x80);
  pose[0] = 0x00;  // channel 1, 128 below home: its partner would go 128 above, to 256
  EXPECT_EQ(MirrorPose(t, pose), 1);
  EXPECT_EQ(pose[10], 0xFF);
}

}  // namespace
}  // namespace marlu
