// SPDX-License-Identifier: GPL-3.0-or-later
#include "robot/channel_table.h"

#include <gtest/gtest.h>

namespace marlu {
namespace {

// Channel 1 is 'A' and channel 24 is 'X'; the second argument asks for the lower-case letter.
TEST(ChannelTable, Letters) {
  EXPECT_EQ(ChannelLetter(1), 'A');
  EXPECT_EQ(ChannelLetter(24), 'X');
  EXPECT_EQ(ChannelLetter(24, true), 'x');
}

// A servo value is the logical value, mirrored to 255 minus it when reversed, plus the trim: 128 −
// 3 = 125 and 255 − 48 + 5 = 212.
TEST(ChannelTable, Conversions) {
  ChannelTable t;
  t.Trim[1] = -3;
  t.Reverse[2] = -1;
  t.Trim[2] = 5;
  t.Trim[3] = 5;
  EXPECT_EQ(t.ServoFromLogical(1, 128), 125);
  EXPECT_EQ(t.ServoFromLogical(2, 48), 212);
  // Below the trim the distance comes back positive.
  EXPECT_EQ(t.LogicalFromServo(3, 3), 2);
}

// Trims of ±300 push servo values beyond 0 to 255, and every logical value must still come back
// unchanged.
TEST(ChannelTable, RoundTripForEveryLogicalValue) {
  ChannelTable t;
  for (int trim : {-300, -3, 0, 2, 5, 300}) {
    for (int rev : {0, -1}) {
      t.Trim[7] = static_cast<std::int16_t>(trim);
      t.Reverse[7] = static_cast<std::int16_t>(rev);
      for (int v = 0; v <= 255; ++v) {
        auto s = t.ServoFromLogical(7, static_cast<std::int16_t>(v));
        ASSERT_EQ(t.LogicalFromServo(7, s), v) << "trim " << trim << " reverse " << rev;
      }
    }
  }
}

}  // namespace
}  // namespace marlu
