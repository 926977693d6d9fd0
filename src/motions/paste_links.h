// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Steps and stop targets of pasted rows, re-aimed for where the rows land. A step or stop target
// that named a row copied along follows that row. One that named a row left behind would name
// whatever row stands at its number in the new place (a pasted stop target naming itself, a loop
// with no way out); cleared, a loop's only stop exit would leave a loop that never ends. So it
// leads out of the pasted rows instead, to the row after them, as the rows' own way out, and is
// said.

#include <optional>
#include <vector>

namespace marlu {

// Where copied rows came from.
struct PasteOrigin {
  // The first copied row in its file.
  int top = 0;
  // Copied from the very rows they are pasted into (the same open document): a link to a row
  // that was not copied still names that row there.
  bool sameDocument = false;
};

// One pasted row's step and stop target as its file held them.
struct PastedLink {
  std::optional<int> step;  // absent when the step's column was not pasted
  std::optional<int> stop;
};

// A link that named a row not copied along, now leading to the row after the pasted rows.
struct ReaimedLink {
  int row;     // where the pasted row now stands
  bool stop;   // the stop target (else the step)
  int target;  // the row it named in its own file
  bool operator==(const ReaimedLink&) const = default;
};

// `links` of rows copied from `origin` and pasted at row `at` of a document of `rows` rows (the
// rows after pasting). `inserted`: the rows were inserted there (rows from `at` on moved down by
// the number pasted), not pasted over others. Steps of 0 and 1 and stop targets of 0 stay as they
// are. Returns the links as they are to be written; those led out go to `reaimed`.
std::vector<PastedLink> RemapPastedLinks(const std::vector<PastedLink>& links,
                                         const PasteOrigin& origin, int at, int rows, bool inserted,
                                         std::vector<ReaimedLink>* reaimed);

}  // namespace marlu
