// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/file_findings.h"

#include <algorithm>
#include <string>

#include "common/numtext.h"
#include "common/text_lines.h"
#include "robot/channel_table.h"

namespace marlu {
namespace {

// Channel n's two digits sit at 3n+1 and 3n+2, so the last channel ends at index 3*kChannels+2,
// and a pose with every field whole is 3 + 3*kChannels characters long.
constexpr std::size_t kFullPose = 3 + 3 * kChannels;

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsMotionLine(std::string_view line) {
  // A line with no comma, or with two or more, does not count, even when it starts with '@'.
  return !line.empty() && line.front() == '@' && std::count(line.begin(), line.end(), ',') == 1;
}

RowFinding FileFinding(int row, std::string reason, std::string detail) {
  RowFinding r;
  r.row = row;
  r.finding.kind = FindingKind::File;
  r.finding.reason = std::move(reason);
  r.finding.detail = std::move(detail);
  return r;
}

std::string Hex2(int v) {
  std::string s;
  AppendHex2(s, static_cast<std::int16_t>(v), true);
  return s;
}

// The fields of a row's pose that are not two hexadecimal digits, and a pose too short for every
// channel: each read as the robot reads it.
void PoseFindings(int row, std::string_view text, std::vector<RowFinding>& out) {
  const std::string pose = OneBytePerChar(text, kNotAscii);
  std::string bad;
  auto field = [&](std::size_t at, const std::string& name) {
    // A field that runs past the end is skipped here; the short-pose finding below reports it.
    if (at + 2 > pose.size()) return;
    if (IsHex(pose[at]) && IsHex(pose[at + 1])) return;
    if (!bad.empty()) bad += "、";
    // Each bad field is named, shown as written, then followed by the value ReadHexField takes
    // from it, written back as two hex digits.
    bad += name + "「" + pose.substr(at, 2) + "」→" + Hex2(ReadHexField(pose, at));
  };
  // The time field is at 1; channel n is at 3n+1, so channel 1 is at 4 and channel 2 is at 7.
  field(1, "時間");
  for (int n = 1; n <= kChannels; ++n) {
    field(static_cast<std::size_t>(3 * n + 1), std::string(1, ChannelLetter(n)));
  }
  if (!bad.empty()) out.push_back(FileFinding(row, "bad_field", "読めない欄：" + bad));
  if (pose.size() < kFullPose) {
    // The line goes out short, and the robot pads it with blanks: the channels it lacks read 0.
    const int complete = std::clamp(static_cast<int>(pose.size() / 3) - 1, 0, kChannels);
    std::string missing(1, ChannelLetter(complete + 1));
    // If only the last channel is missing, its letter stands alone; otherwise the text names a
    // range up to the last channel.
    if (complete + 1 < kChannels) missing += "〜" + std::string(1, ChannelLetter(kChannels));
    out.push_back(FileFinding(row, "short_pose",
                              "短い行：" + missing + " は 0 へ動きます（" +
                                  std::to_string(pose.size()) + " 文字、75 文字に足りません）"));
  }
}

}  // namespace

int RowsRead(const MotionTable& motions) {
  int rows = 0;
  while (rows < kMotionRows && !motions[static_cast<std::size_t>(rows)].pose.empty()) ++rows;
  return rows;
}

std::vector<RowFinding> ReadingFindings(std::string_view text, const MotionTable& motions) {
  std::vector<RowFinding> out;
  const std::vector<std::string_view> lines = SplitLines(text);
  // Below, row r is read from lines[r], so this code takes row r to have come from line r of the
  // text.
  const int rows = RowsRead(motions);
  // A step onto the first line not read is the unread lines' finding, not one of its own.
  const bool endedEarly = static_cast<std::size_t>(rows) < lines.size() &&
                          std::any_of(lines.begin() + rows, lines.end(), [](std::string_view l) {
                            return !l.empty() && l.front() == '@';
                          });
  for (int r = 0; r < rows; ++r) {
    const std::string_view line = lines[static_cast<std::size_t>(r)];
    const MotionRow& row = motions[static_cast<std::size_t>(r)];
    PoseFindings(r, row.pose, out);
    // If the line has no comma, find returns npos and npos + 1 wraps to 0, so `rest` is the whole
    // line.
    const std::string_view rest = line.substr(line.find(',') + 1);
    const std::string_view stepText = rest.substr(0, rest.find('!'));
    // A step text without a single digit is reported; the message says it is read as 0, which ends
    // playback here.
    if (std::none_of(stepText.begin(), stepText.end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
      out.push_back(FileFinding(
          r, "bad_step",
          "次の行「" + std::string(stepText) + "」が読めません（0：ここで終わります）"));
    }
    if (row.step != 0) {
      const int to = r + row.step;
      // Say rows is 10. From row 8, a step of +3 lands on index 11, which is outside the file. A
      // step onto index 10 is left alone when later '@' lines exist, because the unread finding
      // covers it.
      if (to < 0 || (to >= rows && !(to == rows && endedEarly))) {
        RowFinding f = FileFinding(r, "step_outside",
                                   "次の行 " + std::string(row.step > 0 ? "+" : "") +
                                       std::to_string(row.step) + " はファイルの外です（" +
                                       std::to_string(to + 1) + " 行目、ファイルは " +
                                       std::to_string(rows) + " 行）");
        f.finding.target = to;
        out.push_back(std::move(f));
      }
    }
    // A stop of 0 is taken to mean no stop, so it is not checked against the file's length.
    if (row.stop != 0 && row.stop >= rows) {
      RowFinding f =
          FileFinding(r, "stop_outside",
                      "停止先 " + std::to_string(row.stop + 1) +
                          " 行目はファイルの外です（ファイルは " + std::to_string(rows) + " 行）");
      f.finding.target = row.stop;
      out.push_back(std::move(f));
    }
  }
  // The reading ended early: at a line that is not a motion line, or at the table's end.
  const auto end = static_cast<std::size_t>(rows);
  if (end < lines.size()) {
    const int motionLines = static_cast<int>(std::count_if(
        lines.begin() + static_cast<std::ptrdiff_t>(end) + (rows < kMotionRows ? 1 : 0),
        lines.end(), [](std::string_view l) { return !l.empty() && l.front() == '@'; }));
    const std::string_view stop = lines[end];
    if (rows == kMotionRows) {
      const int left = motionLines;
      if (left > 0) {
        RowFinding f = FileFinding(rows, "past_256",
                                   std::to_string(kMotionRows + 1) + " 行目から先の動作行 " +
                                       std::to_string(left) + " 行は読まれません（" +
                                       std::to_string(kMotionRows) + " 行まで）");
        f.finding.count = left;
        out.push_back(std::move(f));
      }
    } else if (motionLines > 0 || (!stop.empty() && stop.front() == '@')) {
      std::string why = stop.empty()                  ? "空行"
                        : stop.front() != '@'         ? "動作行ではない行"
                        : IsMotionLine(stop)          ? "動作行"
                        : stop.find(',') == stop.npos ? "「,」のない行"
                                                      : "「,」が 2 個以上の行";
      // The stopping line is added to the unread count when it starts with '@', because it was
      // meant as a motion line.
      const int unread = motionLines + (!stop.empty() && stop.front() == '@' ? 1 : 0);
      RowFinding f = FileFinding(rows, "unread",
                                 "読み込みはこの" + why + "で終わり、ここから先の動作行 " +
                                     std::to_string(unread) + " 行は再生されません");
      f.finding.count = unread;
      out.push_back(std::move(f));
    }
  }
  return out;
}

}  // namespace marlu
