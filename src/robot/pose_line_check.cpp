// SPDX-License-Identifier: GPL-3.0-or-later
#include "robot/pose_line_check.h"

#include "common/numtext.h"
#include "robot/channel_table.h"

namespace marlu {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The names of the fields, runs of neighbouring channels joined with `dash`.
std::string Names(const PoseLineProblems& p, std::string_view time, std::string_view dash) {
  std::string out;
  auto add = [&out](std::string_view part) {
    if (!out.empty()) out += ' ';
    out += part;
  };
  const auto& f = p.fields;
  // Each entry becomes the time or a channel letter, with "=NN" added when it read as something
  // other than 0.
  for (std::size_t i = 0; i < f.size(); ++i) {
    std::string name =
        f[i].field == 0 ? std::string(time) : std::string(1, ChannelLetter(f[i].field));
    if (f[i].value != 0) {
      name += '=';
      AppendHex2(name, f[i].value, true);
      add(name);
      continue;
    }
    // A run of channels that all read as 0.
    std::size_t j = i;
    while (f[i].field > 0 && j + 1 < f.size() && f[j + 1].field == f[j].field + 1 &&
           f[j + 1].value == 0) {
      ++j;
    }
    // A run needs three or more channels: A, B and C all reading 0 give "A-C", while only A and B
    // stay as "A B".
    if (j >= i + 2) {
      name += dash;
      name += ChannelLetter(f[j].field);
      i = j;
    }
    add(name);
  }
  return out;
}

}  // namespace

PoseLineProblems CheckPoseLine(std::string_view line) {
  PoseLineProblems p;
  p.noAt = line.empty() || line[0] != '@';
  // The motion time at positions 2-3, channel n at 3n+2 to 3n+3 (counted from 1).
  for (int field = 0; field <= kChannels; ++field) {
    // In zero-based indices, channel n's two digits sit at 3n+1 and 3n+2, after its letter at 3n:
    // channel 2 at 7 and 8.
    const std::size_t at = field == 0 ? 1 : static_cast<std::size_t>(3 * field + 1);
    // A field cut short by the end of the line fails this check and is listed.
    const bool hex = at + 1 < line.size() && IsHexDigit(line[at]) && IsHexDigit(line[at + 1]);
    // Only failing fields are kept, with what ReadHexField reads there.
    if (!hex) p.fields.push_back({field, ReadHexField(line, at)});
  }
  return p;
}

std::string PoseLineProblemNames(const PoseLineProblems& problems) {
  std::string out = problems.noAt ? "@" : "";
  const std::string fields = Names(problems, "time", "-");
  // The blank goes in only when both parts are present.
  if (!out.empty() && !fields.empty()) out += ' ';
  return out + fields;
}

std::string PoseLineProblemText(const PoseLineProblems& problems) {
  std::string out = problems.noAt ? "先頭が@でない" : "";
  if (!problems.fields.empty()) {
    if (!out.empty()) out += "、";
    out += "0と読んだ欄：" + Names(problems, "時間", "–");
  }
  return out;
}

}  // namespace marlu
