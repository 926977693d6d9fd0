// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Findings a motion's author means (a kneel, a hand on the floor), kept beside the motion file in
// NAME.check.toml:
//
//   [[accept]]
//   line = 4              # the motion file's line
//   kind = "support"      # as --check names it
//   boxes = ["左前腕"]     # optional: only findings about these boxes
//   channel = 7           # optional: only this channel's finding
//   reason = "手をついて起き上がる"
//
// --check lists an accepted finding with its reason and lets it decide no exit status.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/motion_check.h"
#include "analysis/robot_description.h"

namespace marlu {

struct AcceptedFinding {
  int line = 0;
  FindingKind kind = FindingKind::Balance;
  std::optional<int> channel;
  std::optional<std::vector<int>> boxes;  // in index order
  std::string reason;
};

// The sidecar's path for the motion file at `motionPath`: its extension replaced by ".check.toml".
std::string AcceptedFindingsPath(const std::string& motionPath);

// The accepted findings in `text`; nothing, with `error` set (file, line, column), when it cannot
// be read as one. `fileName` only names the file in the error.
std::optional<std::vector<AcceptedFinding>> ParseAcceptedFindings(std::string_view text,
                                                                  const std::string& fileName,
                                                                  DescriptionError& error);

// Marks the findings of `check` that `accepted` names, with their reasons; returns the entries
// that name none (the motion has changed since, or the entry is wrong).
std::vector<AcceptedFinding> ApplyAccepted(const std::vector<AcceptedFinding>& accepted,
                                           FileCheck& check);

}  // namespace marlu
