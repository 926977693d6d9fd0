// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/paste_links.h"

namespace marlu {

std::vector<PastedLink> RemapPastedLinks(const std::vector<PastedLink>& links,
                                         const PasteOrigin& origin, int at, int rows, bool inserted,
                                         std::vector<ReaimedLink>* reaimed) {
  const int count = static_cast<int>(links.size());
  const auto copied = [&](int target) {
    return target >= origin.top && target < origin.top + count;
  };
  // Where a row of the same document that was not copied stands after the paste.
  const auto kept = [&](int target) -> std::optional<int> {
    if (!origin.sameDocument) return std::nullopt;
    const int now = inserted && target >= at ? target + count : target;
    // Pasted over: that row's own values are gone, and its place holds a pasted row.
    if (!inserted && now >= at && now < at + count) return std::nullopt;
    if (now < 0 || now >= rows) return std::nullopt;
    return now;
  };
  // The pasted rows' way out: the row after them (where none stands, the playback ends).
  const int exit = at + count;
  std::vector<PastedLink> out = links;
  for (int i = 0; i < count; ++i) {
    const int from = origin.top + i;
    const int to = at + i;
    PastedLink& link = out[static_cast<std::size_t>(i)];
    if (link.step && *link.step != 0 && *link.step != 1) {
      const int target = from + *link.step;
      if (copied(target)) {
        // The rows keep their order: the same distance names the same row.
      } else if (const std::optional<int> now = kept(target)) {
        link.step = *now - to;
      } else {
        link.step = exit - to;
        if (reaimed) reaimed->push_back({to, false, target});
      }
    }
    if (link.stop && *link.stop != 0) {
      const int target = *link.stop;
      std::optional<int> now;
      if (copied(target)) {
        now = at + (target - origin.top);
      } else {
        now = kept(target);
      }
      // Row 0 cannot be a stop target (0 says "none"); the way out is never row 0.
      if (now && *now > 0) {
        link.stop = *now;
      } else {
        link.stop = exit;
        if (reaimed) reaimed->push_back({to, true, target});
      }
    }
  }
  return out;
}

}  // namespace marlu
