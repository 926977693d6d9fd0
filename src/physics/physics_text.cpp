// SPDX-License-Identifier: GPL-3.0-or-later
#include "physics/physics_text.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "analysis/finding_text.h"
#include "robot/channel_table.h"

namespace marlu {
namespace {

// Japanese direction word for a lean. It is used only by PhysicsFindingText, while LeanName gives
// the English one for the JSON.
std::string_view LeanWord(Lean lean) {
  switch (lean) {
    case Lean::Forward:
      return "前へ";
    case Lean::Backward:
      return "後ろへ";
    case Lean::Left:
      return "左へ";
    case Lean::Right:
      return "右へ";
  }
  // A value outside the four enumerators falls out of the switch and is worded as forward, so the
  // function always returns a word.
  return "前へ";
}

}  // namespace

std::string_view PhysicsKindName(PhysicsKind kind) {
  switch (kind) {
    case PhysicsKind::Fall:
      return "fall";
    case PhysicsKind::Tip:
      return "tip";
    case PhysicsKind::Slip:
      return "slip";
    case PhysicsKind::Overload:
      return "overload";
    case PhysicsKind::Edge:
      return "edge";
  }
  // An unknown kind is named "fall", which matches the fallback of the other switches here.
  return "fall";
}

// Only Fall and Overload count as errors. Both the text summary's error count and every "severity"
// field come from this, so the two outputs change together.
bool PhysicsIsError(PhysicsKind kind) {
  return kind == PhysicsKind::Fall || kind == PhysicsKind::Overload;
}

std::string_view PhysicsSeverityName(PhysicsKind kind) {
  return PhysicsIsError(kind) ? "error" : "warning";
}

std::string_view LeanName(Lean lean) {
  switch (lean) {
    case Lean::Forward:
      return "forward";
    case Lean::Backward:
      return "backward";
    case Lean::Left:
      return "left";
    case Lean::Right:
      return "right";
  }
  return "forward";
}

// Each kind reads its own fields: Fall reads lean plus box or angleDeg, Tip reads lean and
// angleDeg, Slip reads box and slipMm, Overload reads channel and durationMs, and Edge reads
// durationMs. For a Fall, box -1 with angleDeg 62 shows the torso tilt, while box 3 shows the name
// of box 3 instead.
std::string PhysicsFindingText(const PhysicsFinding& f) {
  switch (f.kind) {
    case PhysicsKind::Fall:
      return "転倒：" + std::string(LeanWord(f.lean)) +
             (f.box >= 0 ? "（" + std::string(FigureBoxName(f.box)) + "が床に）"
                         : "（胴の傾き " + WholeText(f.angleDeg) + "°）");
    case PhysicsKind::Tip:
      return "傾き：" + std::string(LeanWord(f.lean)) + " " + WholeText(f.angleDeg) + "°";
    case PhysicsKind::Slip:
      return "滑り：" + std::string(FigureBoxName(f.box)) + " " + WholeText(f.slipMm) + " mm";
    case PhysicsKind::Overload:
      return "過負荷：" + std::string(1, ChannelLetter(f.channel)) + " " +
             std::to_string(f.durationMs) + " ms";
    case PhysicsKind::Edge:
      return "支持の縁で回転：" + std::to_string(f.durationMs) + " ms";
  }
  // An unknown kind gives an empty text.
  return {};
}

std::string PhysicsCheckText(std::string_view path, const PhysicsFileCheck& check) {
  std::string out;
  std::size_t errors = 0;
  for (const PhysicsFinding& f : check.findings) {
    // Rows are zero-based and the report is one-based, so row 0 prints as "path:1:".
    out += std::string(path) + ":" + std::to_string(f.row + 1) + ": " +
           std::string(PhysicsSeverityName(f.kind)) + ": " + std::string(PhysicsKindName(f.kind)) +
           ": " + PhysicsFindingText(f) + "\n";
    errors += PhysicsIsError(f.kind) ? 1 : 0;
  }
  // Every finding that is not an error is a warning. For example, 5 findings with 2 falls give 2
  // errors and 3 warnings.
  const std::size_t warnings = check.findings.size() - errors;
  // ", fell" is added only when the check recorded a fall. The summary line follows the findings
  // even when there are none.
  out += std::string(path) + ": " + Counted(check.findings.size(), "finding") + ", " +
         std::to_string(check.durationMs) + " ms, " + std::to_string(check.steps) +
         " steps, largest tilt " + WholeText(check.maxTiltDeg) + (check.fell ? ", fell" : "") +
         "; " + Counted(errors, "error") + ", " + Counted(warnings, "warning") + "\n";
  return out;
}

std::string PhysicsCheckJson(const std::vector<PhysicsCheckedFile>& files) {
  nlohmann::ordered_json doc;
  // The same schema number as the posture checks' document: the two change together.
  doc["schema"] = kCheckJsonSchema;
  doc["physics"] = true;
  doc["files"] = nlohmann::ordered_json::array();
  for (const PhysicsCheckedFile& file : files) {
    nlohmann::ordered_json entry;
    entry["path"] = file.path;
    entry["duration_ms"] = file.check.durationMs;
    entry["steps"] = file.check.steps;
    entry["max_tilt"] = Tenths(file.check.maxTiltDeg);
    entry["fell"] = file.check.fell;
    entry["findings"] = nlohmann::ordered_json::array();
    for (const PhysicsFinding& f : file.check.findings) {
      nlohmann::ordered_json j;
      // "line" is one-based, like the text report, and "row" keeps the zero-based index.
      j["line"] = f.row + 1;
      j["row"] = f.row;
      j["at_ms"] = f.atMs;
      j["kind"] = PhysicsKindName(f.kind);
      j["severity"] = PhysicsSeverityName(f.kind);
      // The fields per kind mirror PhysicsFindingText. A Fall gets "box" and "name" only when box
      // is not negative.
      switch (f.kind) {
        case PhysicsKind::Fall:
          j["direction"] = LeanName(f.lean);
          j["tilt"] = Tenths(f.angleDeg);
          if (f.box >= 0) {
            j["box"] = f.box;
            j["name"] = FigureBoxName(f.box);
          }
          break;
        case PhysicsKind::Tip:
          j["direction"] = LeanName(f.lean);
          j["tilt"] = Tenths(f.angleDeg);
          break;
        case PhysicsKind::Slip:
          j["box"] = f.box;
          j["name"] = FigureBoxName(f.box);
          j["mm"] = Tenths(f.slipMm);
          break;
        case PhysicsKind::Overload:
          j["channel"] = f.channel;
          j["duration_ms"] = f.durationMs;
          break;
        case PhysicsKind::Edge:
          j["duration_ms"] = f.durationMs;
          break;
      }
      j["text"] = PhysicsFindingText(f);
      entry["findings"].push_back(std::move(j));
    }
    doc["files"].push_back(std::move(entry));
  }
  // The document is indented by two spaces and ends in a newline, like the text report.
  return doc.dump(2) + "\n";
}

}  // namespace marlu
