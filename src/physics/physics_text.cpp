// SPDX-License-Identifier: GPL-3.0-or-later
#include "physics/physics_text.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "robot/channel_table.h"

namespace marlu {
namespace {

// Whole numbers, halves to the even neighbour.
std::string Whole(double v) {
  const double r = std::nearbyint(v);
  return std::to_string(static_cast<long long>(r == 0 ? 0 : r));
}

double Tenths(double v) {
  const double r = std::nearbyint(v * 10) / 10;
  return r == 0 ? 0 : r;
}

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
  return "fall";
}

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

std::string PhysicsFindingText(const PhysicsFinding& f) {
  switch (f.kind) {
    case PhysicsKind::Fall:
      return "転倒：" + std::string(LeanWord(f.lean)) +
             (f.box >= 0 ? "（" + std::string(FigureBoxName(f.box)) + "が床に）"
                         : "（胴の傾き " + Whole(f.angleDeg) + "°）");
    case PhysicsKind::Tip:
      return "傾き：" + std::string(LeanWord(f.lean)) + " " + Whole(f.angleDeg) + "°";
    case PhysicsKind::Slip:
      return "滑り：" + std::string(FigureBoxName(f.box)) + " " + Whole(f.slipMm) + " mm";
    case PhysicsKind::Overload:
      return "過負荷：" + std::string(1, ChannelLetter(f.channel)) + " " +
             std::to_string(f.durationMs) + " ms";
    case PhysicsKind::Edge:
      return "支持の縁で回転：" + std::to_string(f.durationMs) + " ms";
  }
  return {};
}

std::string PhysicsFindingsText(const std::vector<PhysicsFinding>& findings) {
  std::string out;
  for (const PhysicsFinding& f : findings) {
    if (!out.empty()) out += "、";
    out += PhysicsFindingText(f);
  }
  return out;
}

std::string PhysicsCheckText(std::string_view path, const PhysicsFileCheck& check) {
  std::string out;
  std::size_t errors = 0;
  for (const PhysicsFinding& f : check.findings) {
    out += std::string(path) + ":" + std::to_string(f.row + 1) + ": " +
           std::string(PhysicsSeverityName(f.kind)) + ": " + std::string(PhysicsKindName(f.kind)) +
           ": " + PhysicsFindingText(f) + "\n";
    errors += PhysicsIsError(f.kind) ? 1 : 0;
  }
  const std::size_t warnings = check.findings.size() - errors;
  out += std::string(path) + ": " + std::to_string(check.findings.size()) +
         (check.findings.size() == 1 ? " finding" : " findings") + ", " +
         std::to_string(check.durationMs) + " ms, " + std::to_string(check.steps) +
         " steps, largest tilt " + Whole(check.maxTiltDeg) + (check.fell ? ", fell" : "") + "; " +
         std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") +
         std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") + "\n";
  return out;
}

std::string PhysicsCheckJson(const std::vector<PhysicsCheckedFile>& files) {
  nlohmann::ordered_json doc;
  // The same schema number as the posture checks' document: the two change together.
  doc["schema"] = 2;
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
      j["line"] = f.row + 1;
      j["row"] = f.row;
      j["at_ms"] = f.atMs;
      j["kind"] = PhysicsKindName(f.kind);
      j["severity"] = PhysicsSeverityName(f.kind);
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
  return doc.dump(2) + "\n";
}

}  // namespace marlu
