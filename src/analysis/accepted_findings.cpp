// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/accepted_findings.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "analysis/finding_text.h"
#include "analysis/toml_rejection.h"
#include "robot/figure.h"

namespace marlu {
namespace {

// The kinds a "kind" value may name, compared by FindingKindName; any other text is rejected, so a
// kind left out of this list could never be accepted.
constexpr FindingKind kKinds[] = {FindingKind::File,      FindingKind::Loop,  FindingKind::Balance,
                                  FindingKind::Floor,     FindingKind::Lean,  FindingKind::Support,
                                  FindingKind::Collision, FindingKind::Speed, FindingKind::Range};

// Reads one [[accept]] table, throwing a Rejection at the offending node's source position for a
// non-table entry, an unknown key, or a value of the wrong type or range; "line" and "kind" must
// both appear, the other keys are optional.
AcceptedFinding ReadOne(const toml::node& node) {
  const toml::table* t = node.as_table();
  if (!t) throw Rejection{node.source().begin, "an [[accept]] entry is a table"};
  AcceptedFinding a;
  bool line = false, kind = false;
  for (auto&& [key, value] : *t) {
    const std::string_view k = key.str();
    if (k == "line") {
      const std::optional<std::int64_t> v = value.value_exact<std::int64_t>();
      if (!v || *v < 1) throw Rejection{value.source().begin, "\"line\" is a line number from 1"};
      // Values above 2^30 are clamped so the conversion to int cannot overflow.
      a.line = static_cast<int>(std::min<std::int64_t>(*v, 1 << 30));
      line = true;
    } else if (k == "kind") {
      const std::optional<std::string> v = value.value_exact<std::string>();
      // For a non-string value v is empty and the lambda never matches, so a number falls to the
      // same rejection as an unknown name.
      const auto* found = std::find_if(std::begin(kKinds), std::end(kKinds), [&](FindingKind f) {
        return v && FindingKindName(f) == *v;
      });
      if (found == std::end(kKinds)) {
        throw Rejection{value.source().begin,
                        "\"kind\" is one of file, loop, balance, floor, lean, support, "
                        "collision, speed, range"};
      }
      a.kind = *found;
      kind = true;
    } else if (k == "channel") {
      const std::optional<std::int64_t> v = value.value_exact<std::int64_t>();
      if (!v || *v < 1 || *v > kChannels) {
        throw Rejection{value.source().begin, "\"channel\" is 1 to 24"};
      }
      a.channel = static_cast<int>(*v);
    } else if (k == "boxes") {
      const toml::array* list = value.as_array();
      if (!list) throw Rejection{value.source().begin, "\"boxes\" is a list of box names"};
      std::vector<int> boxes;
      for (const toml::node& name : *list) {
        const std::optional<std::string> n = name.value_exact<std::string>();
        // Each entry must be a string that FigureBoxIndex knows; one bad name rejects the whole
        // file.
        const std::optional<int> box = n ? FigureBoxIndex(*n) : std::nullopt;
        if (!box) throw Rejection{name.source().begin, "not a box name"};
        boxes.push_back(*box);
      }
      // Sorted because Names searches the list with binary_search. An empty list is kept as given,
      // and then matches only findings that name no box.
      std::sort(boxes.begin(), boxes.end());
      a.boxes = std::move(boxes);
    } else if (k == "reason") {
      const std::optional<std::string> v = value.value_exact<std::string>();
      if (!v) throw Rejection{value.source().begin, "\"reason\" is a text"};
      a.reason = *v;
    } else {
      throw Rejection{key.source().begin, "unknown key \"" + std::string(k) + "\" in [[accept]]"};
    }
  }
  if (!line || !kind) {
    throw Rejection{node.source().begin, "an [[accept]] entry needs \"line\" and \"kind\""};
  }
  return a;
}

bool Names(const AcceptedFinding& a, const RowFinding& r) {
  const Finding& f = r.finding;
  if (a.line != r.row + 1 || a.kind != f.kind) return false;
  if (a.channel && *a.channel != f.channel) return false;
  if (a.boxes) {
    for (int b : f.boxes) {
      if (!std::binary_search(a.boxes->begin(), a.boxes->end(), b)) return false;
    }
  }
  return true;
}

}  // namespace

// For example "walk.txt" becomes "walk.check.toml"; u8path and u8string keep a non-ASCII name in
// UTF-8 both ways.
std::string AcceptedFindingsPath(const std::string& motionPath) {
  std::filesystem::path p = std::filesystem::u8path(motionPath);
  p.replace_extension(".check.toml");
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

std::optional<std::vector<AcceptedFinding>> ParseAcceptedFindings(std::string_view text,
                                                                  const std::string& fileName,
                                                                  DescriptionError& error) {
  error = DescriptionError{fileName, 0, 0, {}};
  // The root may hold only "accept", written as an array of tables; entries are read in file
  // order, and any Rejection thrown here leaves the lambda at once.
  return ReadToml(text, fileName, error, [](const toml::table& root) {
    std::vector<AcceptedFinding> accepted;
    for (auto&& [key, node] : root) {
      if (key != "accept") {
        throw Rejection{key.source().begin, "unknown key \"" + std::string(key.str()) + "\""};
      }
      const toml::array* entries = node.as_array();
      if (!entries) throw Rejection{node.source().begin, "\"accept\" is written [[accept]]"};
      for (const toml::node& entry : *entries) accepted.push_back(ReadOne(entry));
    }
    return accepted;
  });
}

// A finding named by several entries takes the reason of the first in file order, yet each of them
// counts as used; the entries that matched no finding are returned in their original order.
std::vector<AcceptedFinding> ApplyAccepted(const std::vector<AcceptedFinding>& accepted,
                                           FileCheck& check) {
  std::vector<bool> used(accepted.size(), false);
  for (RowFinding& r : check.findings) {
    for (std::size_t i = 0; i < accepted.size(); ++i) {
      if (!Names(accepted[i], r)) continue;
      if (!r.accepted) {
        r.accepted = true;
        r.acceptedBecause = accepted[i].reason;
      }
      used[i] = true;
    }
  }
  std::vector<AcceptedFinding> unused;
  for (std::size_t i = 0; i < accepted.size(); ++i) {
    if (!used[i]) unused.push_back(accepted[i]);
  }
  return unused;
}

}  // namespace marlu
