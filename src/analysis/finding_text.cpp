// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/finding_text.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "robot/channel_table.h"

namespace marlu {
namespace {

// The box names are joined with `joint`; an empty list gives an empty string.
std::string Names(const std::vector<int>& boxes, std::string_view joint) {
  std::string out;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (i > 0) out += joint;
    out += FigureBoxName(boxes[i]);
  }
  return out;
}

std::string Channel(int n) { return std::string(1, ChannelLetter(n)); }

}  // namespace

std::string WholeText(double v) {
  // nearbyint rounds the way the current rounding mode says (to the nearest even by default), so
  // 2.5 gives 2 and 3.5 gives 4; a result of zero is forced to 0, so -0.4 prints as 0.
  const double r = std::nearbyint(v);
  return std::to_string(static_cast<long long>(r == 0 ? 0 : r));
}

double Tenths(double v) {
  // Tenths(1.25) gives nearbyint(12.5) = 12, which is 1.2. Tenths(-0.04) rounds to -0, and that is
  // replaced by 0 so the JSON never shows -0.0.
  const double r = std::nearbyint(v * 10) / 10;
  return r == 0 ? 0 : r;
}

std::string Counted(std::size_t n, std::string_view noun) {
  // The plural just adds "s": Counted(0, "error") gives "0 errors".
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

std::string_view FindingKindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::File:
      return "file";
    case FindingKind::Loop:
      return "loop";
    case FindingKind::Balance:
      return "balance";
    case FindingKind::Floor:
      return "floor";
    case FindingKind::Lean:
      return "lean";
    case FindingKind::Support:
      return "support";
    case FindingKind::Collision:
      return "collision";
    case FindingKind::Speed:
      return "speed";
    case FindingKind::Range:
      return "range";
  }
  // Only a value outside the listed enumerators gets this far; it is named "balance".
  return "balance";
}

std::string_view SeverityName(Severity severity) {
  // Every severity other than Error is named "warning".
  return severity == Severity::Error ? "error" : "warning";
}

std::string FindingText(const Finding& f) {
  switch (f.kind) {
    case FindingKind::File:
      return f.detail;
    case FindingKind::Loop:
      // target is a zero-based row, so one is added to give the line number.
      return "終わらないループ：" + std::to_string(f.target + 1) + " 行目へ戻り続けます";
    case FindingKind::Balance:
      switch (f.verdict) {
        case Verdict::Falls:
          return "転倒の恐れ（余裕 " + WholeText(f.margin) + "）";
        case Verdict::Tips:
          return "傾く恐れ（" + WholeText(f.rollDeg) + "°、" + Names(f.restingOn, "、") + "へ）";
        // Any verdict other than Falls or Tips is worded as a caution, with its margin.
        default:
          return "バランス注意（余裕 " + WholeText(f.margin) + "）";
      }
    case FindingKind::Floor:
      return "床にめり込む：" + Names(f.boxes, "、") + "（深さ " + WholeText(f.depth) + "）";
    case FindingKind::Lean:
      return "傾き " + WholeText(f.leanDeg) + "°（限界 " + WholeText(f.limit) + "°）";
    case FindingKind::Support:
      return "接地：" + Names(f.boxes, "、");
    case FindingKind::Collision:
      return "干渉：" + Names(f.boxes, "×") + "（深さ " + WholeText(f.depth) + "）";
    case FindingKind::Speed:
      return "速度超過：" + Channel(f.channel) + " " + WholeText(f.degPerS) + "°/s";
    case FindingKind::Range:
      return "可動範囲外：" + Channel(f.channel) + " " + WholeText(f.angleDeg) + "°（限界 " +
             WholeText(f.limit) + "°）";
  }
  // Only a kind outside the listed enumerators gets here, and it yields empty text.
  return {};
}

std::string FindingsText(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) {
    if (!out.empty()) out += "、";
    out += FindingText(f);
  }
  return out;
}

std::string CheckFileText(std::string_view path, const FileCheck& check) {
  std::string out;
  int errors = 0, warnings = 0, accepted = 0;
  for (const RowFinding& r : check.findings) {
    // An accepted finding keeps its severity in the label but is counted only as accepted, not as
    // an error or a warning.
    const Severity severity = SeverityOf(r.finding);
    std::string label(SeverityName(severity));
    if (r.accepted) {
      ++accepted;
      label = "accepted " + label;
    } else {
      ++(severity == Severity::Error ? errors : warnings);
    }
    // The row is zero-based, so line = row + 1; for example "a.txt:3: warning: speed: 速度超過：H
    // 2200°/s".
    out += std::string(path) + ":" + std::to_string(r.row + 1) + ": " + label + ": " +
           std::string(FindingKindName(r.finding.kind)) + ": " + FindingText(r.finding);
    if (r.accepted && !r.acceptedBecause.empty()) out += "（" + r.acceptedBecause + "）";
    out += "\n";
  }
  // The summary line is always written, even with no findings, for example "a.txt: 0 findings, 120
  // ms, 8 frames, smallest margin 5".
  out += std::string(path) + ": " + Counted(check.findings.size(), "finding") + ", " +
         std::to_string(check.durationMs) + " ms, " + std::to_string(check.frames) +
         " frames, smallest margin " + WholeText(check.minMargin);
  if (!check.collisionsChecked) out += ", " + std::string(kCollisionsNotChecked);
  // The error and warning counts appear only when there are findings.
  if (!check.findings.empty()) {
    out += "; " + Counted(static_cast<std::size_t>(errors), "error") + ", " +
           Counted(static_cast<std::size_t>(warnings), "warning");
    if (accepted > 0) out += ", " + std::to_string(accepted) + " accepted";
  }
  out += "\n";
  return out;
}

namespace {

nlohmann::ordered_json NamesOf(const std::vector<int>& boxes) {
  std::vector<std::string> names;
  for (int b : boxes) names.emplace_back(FigureBoxName(b));
  return names;
}

std::string_view VerdictName(Verdict v) {
  switch (v) {
    case Verdict::Falls:
      return "falls";
    case Verdict::Tips:
      return "tips";
    default:
      // Every verdict other than Falls or Tips is named "marginal", the same as the caution
      // wording in FindingText.
      return "marginal";
  }
}

nlohmann::ordered_json FindingJson(const RowFinding& r) {
  const Finding& f = r.finding;
  nlohmann::ordered_json j;
  // "line" is one-based for people to read; "row" is the zero-based index that target_row also
  // uses.
  j["line"] = r.row + 1;
  j["row"] = r.row;
  j["at_ms"] = f.atMs;
  j["kind"] = FindingKindName(f.kind);
  j["severity"] = SeverityName(SeverityOf(f));
  j["accepted"] = r.accepted;
  if (r.accepted) j["accepted_because"] = r.acceptedBecause;
  switch (f.kind) {
    case FindingKind::File:
      j["reason"] = f.reason;
      // count and target are written only for the reasons that set them, so other file findings
      // carry neither key.
      if (f.reason == "unread" || f.reason == "past_256") j["unread"] = f.count;
      if (f.reason == "step_outside" || f.reason == "stop_outside") j["target_row"] = f.target;
      break;
    case FindingKind::Loop:
      j["reason"] = f.reason;
      j["target_row"] = f.target;
      break;
    case FindingKind::Balance:
      j["verdict"] = VerdictName(f.verdict);
      // Every measure goes through Tenths, so the JSON keeps one decimal while the text shows
      // whole units.
      j["margin"] = Tenths(f.margin);
      j["roll"] = Tenths(f.rollDeg);
      j["lean"] = Tenths(f.leanDeg);
      j["support"] = f.boxes;
      j["rests_on"] = f.restingOn;
      j["rests_on_names"] = NamesOf(f.restingOn);
      break;
    case FindingKind::Floor:
      j["boxes"] = f.boxes;
      j["names"] = NamesOf(f.boxes);
      j["depth"] = Tenths(f.depth);
      break;
    case FindingKind::Lean:
      j["lean"] = Tenths(f.leanDeg);
      j["limit"] = Tenths(f.limit);
      break;
    case FindingKind::Support:
    // Support and Collision share the list of boxes and their names; only a collision has a depth.
    case FindingKind::Collision:
      j["boxes"] = f.boxes;
      j["names"] = NamesOf(f.boxes);
      if (f.kind == FindingKind::Collision) j["depth"] = Tenths(f.depth);
      break;
    case FindingKind::Speed:
      j["channel"] = f.channel;
      j["deg_per_s"] = Tenths(f.degPerS);
      j["limit"] = Tenths(f.limit);
      break;
    case FindingKind::Range:
      j["channel"] = f.channel;
      j["angle"] = Tenths(f.angleDeg);
      j["limit"] = Tenths(f.limit);
      break;
  }
  // "text" is the same wording the text report uses, so the two outputs agree.
  j["text"] = FindingText(f);
  return j;
}

}  // namespace

std::string CheckJson(const std::vector<CheckedFile>& files) {
  nlohmann::ordered_json doc;
  doc["schema"] = kCheckJsonSchema;
  doc["files"] = nlohmann::ordered_json::array();
  for (const CheckedFile& file : files) {
    nlohmann::ordered_json entry;
    entry["path"] = file.path;
    entry["status"] = file.status;
    // A file that could not be checked gets only path, status and error; continue skips all the
    // check's fields.
    if (!file.error.empty()) {
      entry["error"] = file.error;
      doc["files"].push_back(std::move(entry));
      continue;
    }
    entry["duration_ms"] = file.check.durationMs;
    entry["frames"] = file.check.frames;
    entry["min_margin"] = Tenths(file.check.minMargin);
    entry["collisions_checked"] = file.check.collisionsChecked;
    // Counted as in CheckFileText: accepted findings are left out of the errors and the warnings.
    int errors = 0, warnings = 0, accepted = 0;
    for (const RowFinding& r : file.check.findings) {
      if (r.accepted) {
        ++accepted;
      } else {
        ++(SeverityOf(r.finding) == Severity::Error ? errors : warnings);
      }
    }
    entry["errors"] = errors;
    entry["warnings"] = warnings;
    entry["accepted"] = accepted;
    entry["findings"] = nlohmann::ordered_json::array();
    for (const RowFinding& r : file.check.findings) entry["findings"].push_back(FindingJson(r));
    doc["files"].push_back(std::move(entry));
  }
  // ordered_json keeps keys in the order they were set, and dump(2) indents by two spaces; the
  // trailing newline ends the output.
  return doc.dump(2) + "\n";
}

}  // namespace marlu
