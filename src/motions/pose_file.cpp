// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/pose_file.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "common/numtext.h"

namespace marlu {
namespace {

constexpr std::string_view kForbidden = "<>:\"/\\|?*";

// Windows opens these as devices whatever the extension, so "CON.txt" would never be a file there.
bool IsDeviceName(std::string_view fileN) {
  std::string_view base = fileN.substr(0, fileN.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string upper;
  for (char c : base)
    upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  static constexpr std::array<std::string_view, 4> kFixed = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(kFixed.begin(), kFixed.end(), upper) != kFixed.end()) return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

std::string PoseFileLine(const ChannelTable& table) {
  std::string line = "@30";
  for (int n = 1; n <= kChannels; ++n) {
    line.push_back(ChannelLetter(n));
    AppendHex2(line, table.LogicalFromServo(n, table.CurrentPos[n]), true);
  }
  line += ",+00!00";
  return line;
}

bool IsPoseFileName(std::string_view fileN) { return PoseFileNameProblem(fileN).empty(); }

namespace {

// Nothing but blanks, half or full width: the file would be a hidden ".txt" or " .txt" that no
// one finds again.
bool IsBlank(std::string_view fileN) {
  constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";
  while (!fileN.empty()) {
    if (fileN.front() == ' ' || fileN.front() == '\t') {
      fileN.remove_prefix(1);
    } else if (fileN.starts_with(kFullWidthSpace)) {
      fileN.remove_prefix(kFullWidthSpace.size());
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string PoseFileNameProblem(std::string_view fileN) {
  if (IsBlank(fileN)) return "ファイル名を入力してください。";
  // The same rule on every system, so a name that saves here saves on Windows too; separators
  // would leave the program's folder.
  for (char c : fileN) {
    if (static_cast<unsigned char>(c) < 0x20) return "ファイル名に制御文字が含まれています。";
    if (kForbidden.find(c) != std::string_view::npos) {
      return "ファイル名に使えない文字「" + std::string(1, c) + "」が含まれています。";
    }
  }
  if (IsDeviceName(fileN)) {
    const std::string_view base = fileN.substr(0, fileN.find('.'));
    return "「" + std::string(base) + "」はWindowsの予約名のため、ファイル名に使えません。";
  }
  return {};
}

bool SavePose(ToolkitServices& toolkit, const TextFiles& files, const ChannelTable& table,
              std::string_view fileN) {
  std::string why = PoseFileNameProblem(fileN);
  bool saved = false;
  if (why.empty()) {
    std::string name(fileN);
    name += ".txt";
    saved = files.WriteReplacing(files.InProgramFolder(name), PoseFileLine(table) + "\r\n");
    if (!saved) {
      why = "フォルダ「" + files.ProgramFolder() + "」に書き込めませんでした";
      const std::string system = files.LastWriteError();
      why += system.empty() ? "。" : "（" + system + "）。";
    }
  }
  if (!saved) toolkit.ShowMessage(std::string(kSaveFailedMessage) + "\n" + why);
  return saved;
}

}  // namespace marlu
