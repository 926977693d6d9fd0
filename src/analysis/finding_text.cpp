// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/finding_text.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "robot/channel_table.h"

namespace marlu {
namespace {

// Whole units, halves to the even neighbour.
std::string Whole(double v) {
  const double r = std::nearbyint(v);
  return std::to_string(static_cast<long long>(r == 0 ? 0 : r));
}

// One decimal, for the JSON document.
double Tenths(double v) {
  const double r = std::nearbyint(v * 10) / 10;
  return r == 0 ? 0 : r;
}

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

std::string_view FindingKindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::Balance:
      return "balance";
    case FindingKind::Support:
      return "support";
    case FindingKind::Collision:
      return "collision";
    case FindingKind::Speed:
      return "speed";
    case FindingKind::Range:
      return "range";
  }
  return "balance";
}

std::string FindingText(const Finding& f) {
  switch (f.kind) {
    case FindingKind::Balance:
      return (f.verdict == Verdict::Tips ? "転倒の恐れ（余裕 " : "バランス注意（余裕 ") +
             Whole(f.margin) + "）";
    case FindingKind::Support:
      return "接地：" + Names(f.boxes, "、");
    case FindingKind::Collision:
      return "干渉：" + Names(f.boxes, "×") + "（深さ " + Whole(f.depth) + "）";
    case FindingKind::Speed:
      return "速度超過：" + Channel(f.channel) + " " + Whole(f.degPerS) + "°/s";
    case FindingKind::Range:
      return "可動範囲外：" + Channel(f.channel) + " " + Whole(f.angleDeg) + "°（限界 " +
             Whole(f.limit) + "°）";
  }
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
  for (const RowFinding& r : check.findings) {
    out += std::string(path) + ":" + std::to_string(r.row + 1) + ": " +
           std::string(FindingKindName(r.finding.kind)) + ": " + FindingText(r.finding) + "\n";
  }
  out += std::string(path) + ": " + std::to_string(check.findings.size()) +
         (check.findings.size() == 1 ? " finding" : " findings") + ", " +
         std::to_string(check.durationMs) + " ms, " + std::to_string(check.frames) +
         " frames, smallest margin " + Whole(check.minMargin);
  if (!CollisionsChecked()) out += ", " + std::string(kCollisionsNotChecked);
  out += "\n";
  return out;
}

std::string CheckJson(const std::vector<CheckedFile>& files) {
  nlohmann::ordered_json doc;
  doc["files"] = nlohmann::ordered_json::array();
  for (const CheckedFile& file : files) {
    nlohmann::ordered_json entry;
    entry["path"] = file.path;
    entry["duration_ms"] = file.check.durationMs;
    entry["frames"] = file.check.frames;
    entry["min_margin"] = Tenths(file.check.minMargin);
    entry["collisions_checked"] = CollisionsChecked();
    entry["findings"] = nlohmann::ordered_json::array();
    for (const RowFinding& r : file.check.findings) {
      const Finding& f = r.finding;
      nlohmann::ordered_json j;
      j["line"] = r.row + 1;
      j["row"] = r.row;
      j["at_ms"] = f.atMs;
      j["kind"] = FindingKindName(f.kind);
      switch (f.kind) {
        case FindingKind::Balance:
          j["margin"] = Tenths(f.margin);
          j["lean"] = Tenths(f.leanDeg);
          j["support"] = f.boxes;
          j["verdict"] = f.verdict == Verdict::Tips ? "tips" : "marginal";
          break;
        case FindingKind::Support:
        case FindingKind::Collision: {
          j["boxes"] = f.boxes;
          std::vector<std::string> names;
          for (int b : f.boxes) names.emplace_back(FigureBoxName(b));
          j["names"] = names;
          if (f.kind == FindingKind::Collision) j["depth"] = Tenths(f.depth);
          break;
        }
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
      j["text"] = FindingText(f);
      entry["findings"].push_back(std::move(j));
    }
    doc["files"].push_back(std::move(entry));
  }
  return doc.dump(2) + "\n";
}

}  // namespace marlu
