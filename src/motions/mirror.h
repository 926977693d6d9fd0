// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Mirroring a pose from one side of the figure to the other.

#include <array>
#include <cstdint>

#include "robot/channel_table.h"

namespace marlu {

// The channel that does on the figure's other side what channel n does on its side (legs 1-6 and
// 11-16, arms 7-10 and 17-20); the body's channels 21-24 are their own partners.
int MirrorPartner(int n);

// The pose that a mirror standing in the figure's middle plane shows of `pos` (logical
// positions, channel 1 first): each channel takes its partner's joint angle, turned as a reflection
// turns it (a turn about the axis across the mirror keeps its sense, turns about the other two
// axes change it). Positions that would leave 0 to 255 stop there; returns how many did.
int MirrorPose(const ChannelTable& table, std::array<std::uint8_t, kChannels>& pos);

// One side's limbs (channels 1-10, the left, or 11-20, the right) copied onto the other side as
// their mirror image, so both sides hold the same pose; the body's channels stay. Returns how many
// positions stopped at 0 or 255.
int CopySide(const ChannelTable& table, std::array<std::uint8_t, kChannels>& pos, bool leftToRight);

}  // namespace marlu
