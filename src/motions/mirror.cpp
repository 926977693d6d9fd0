// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/mirror.h"

#include <algorithm>

#include "motions/motion_recorder.h"
#include "robot/kestan_m.h"

namespace marlu {
namespace {

// Channels that turn their limb about the figure's x axis, the one that crosses the mirror: those
// whose turn the figure writes "Y" (it turns y towards z).
bool TurnsAboutX(int n) {
  switch (n) {
    case 2:
    case 3:
    case 4:
    case 8:
    case 12:
    case 13:
    case 14:
    case 18:
    case 21:
      return true;
    default:
      return false;
  }
}

}  // namespace

int MirrorPartner(int n) {
  if (n >= 1 && n <= 10) return n + 10;
  if (n >= 11 && n <= 20) return n - 10;
  return n;
}

namespace {

// Channel n's position as its partner's logical position in the mirror image; counts a clamp.
std::uint8_t MirroredOnPartner(const ChannelTable& table,
                               const std::array<std::uint8_t, kChannels>& pos, int n,
                               int& clamped) {
  const int m = MirrorPartner(n);
  // What the figure draws: the servo position the row sends (its low 8 bits) against neutral.
  const int servo = table.ServoFromLogical(n, pos[static_cast<std::size_t>(n - 1)]) & 0xFF;
  const int from = servo - table.NeutralPos[n];
  const int sense = (TurnsAboutX(n) ? 1 : -1) * KestanM::AngleSign(n) * KestanM::AngleSign(m);
  int target = table.NeutralPos[m] + sense * from;
  if (target < 0 || target > 255) {
    ++clamped;
    target = std::clamp(target, 0, 255);
  }
  return static_cast<std::uint8_t>(RecordedLogical(table, m, target));
}

}  // namespace

int MirrorPose(const ChannelTable& table, std::array<std::uint8_t, kChannels>& pos) {
  std::array<std::uint8_t, kChannels> out = pos;
  int clamped = 0;
  for (int n = 1; n <= 22; ++n) {
    out[static_cast<std::size_t>(MirrorPartner(n) - 1)] = MirroredOnPartner(table, pos, n, clamped);
  }
  pos = out;
  return clamped;
}

int CopySide(const ChannelTable& table, std::array<std::uint8_t, kChannels>& pos,
             bool leftToRight) {
  std::array<std::uint8_t, kChannels> out = pos;
  int clamped = 0;
  const int first = leftToRight ? 1 : 11;
  for (int n = first; n < first + 10; ++n) {
    out[static_cast<std::size_t>(MirrorPartner(n) - 1)] = MirroredOnPartner(table, pos, n, clamped);
  }
  pos = out;
  return clamped;
}

}  // namespace marlu
