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

}  // namespace marlu
