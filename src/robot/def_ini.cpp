// SPDX-License-Identifier: GPL-3.0-or-later
#include "robot/def_ini.h"

#include "common/numtext.h"
#include "common/text_lines.h"

namespace marlu {
namespace {

constexpr std::string_view kEnding = "\nエラーのためアプリケーションを終了します。";
constexpr std::size_t kHeaderLines = 3;
constexpr std::size_t kMinFields = 4;

// Splits on every comma, with no trimming or quoting. "a,,b" gives three fields, a trailing comma
// adds an empty last field, and an empty line gives one empty field. The views point into `line`
// and last only as long as its text.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

std::string LineError(std::string_view name, std::size_t lineNo, std::string_view what) {
  return "初期設定ファイル（" + std::string(name) + "）の" + std::to_string(lineNo) + "行目" +
         std::string(what) + std::string(kEnding);
}

}  // namespace

std::optional<DefIni> ParseDefIni(std::string_view text, ChannelTable& table, std::string& error,
                                  std::string_view name, std::string* english) {
  std::vector<std::string_view> lines = SplitLines(text);
  if (lines.size() < kHeaderLines + kChannels) {
    error = LineError(name, lines.size() + 1, "がありません（チャンネルの行が24行必要です）。");
    if (english) {
      *english = std::string(name) + ": line " + std::to_string(lines.size() + 1) +
                 " is missing (24 channel lines are needed after 3 header lines)";
    }
    return std::nullopt;
  }
  DefIni result;
  result.firstPoseLine = "@01";
  // The table is written channel by channel, so when a later line fails, the channels before it
  // keep the values already stored.
  for (int n = 1; n <= kChannels; ++n) {
    std::size_t lineNo = kHeaderLines + n;
    std::vector<std::string_view> fields = SplitFields(lines[lineNo - 1]);
    if (fields.size() < kMinFields) {
      error = LineError(name, lineNo, "の項目が足りません（4項目以上必要です）。");
      if (english) {
        *english =
            std::string(name) + ": line " + std::to_string(lineNo) + " has fewer than 4 fields";
      }
      return std::nullopt;
    }
    // Only fields[0] (direction), fields[2] (home value), fields[3] (trim) and fields[7] (name)
    // are read. fields[1] and fields[4] to fields[6] are ignored.
    std::string_view direction = fields[0];
    std::int16_t home = static_cast<std::int16_t>(ReadHex(LastChars(fields[2], 2)));
    const double trim = ReadDecimal(fields[3]);
    table.Trim[n] = ToInt16(trim);
    if (!(trim >= -32768.5 && trim < 32767.5)) {
      // A trim that large is a typing slip; it is not silently taken as something else.
      result.notes.push_back(std::string(name) + ":" + std::to_string(lineNo) + ": the trim " +
                             std::string(fields[3]) +
                             " is beyond -32768 to 32767 and is taken as " +
                             std::to_string(table.Trim[n]));
    }
    // Only the last character decides. "1" to "9" make the channel reversed (-1). "0", a letter, a
    // trailing space or an empty field leave it normal, so "10" reads as normal.
    table.Reverse[n] = (!direction.empty() && direction.back() >= '1' && direction.back() <= '9')
                           ? std::int16_t{-1}
                           : std::int16_t{0};
    // Leading spaces and tabs are skipped before the length is measured, so " 1" passes without a
    // note while "1 " gets one.
    if (const std::size_t start = direction.find_first_not_of(" \t");
        start != std::string_view::npos && direction.size() - start > 1) {
      // Only the last character counts: "10" or "1 " would be taken otherwise than it reads.
      result.notes.push_back(std::string(name) + ":" + std::to_string(lineNo) + ": the direction " +
                             std::string(direction) +
                             " is more than one character; only its last is read, and it is "
                             "taken as " +
                             (table.Reverse[n] != 0 ? "reversed" : "normal"));
    }
    // The neutral position is the home value carried through direction and trim. With home 128 and
    // trim 5, a reversed channel gives |128 - 255| + 5 = 132, and a normal one gives 133.
    table.NeutralPos[n] = table.ServoFromLogical(n, home);
    table.CurrentPos[n] = table.NeutralPos[n];
    result.firstPoseLine.push_back(ChannelLetter(n));
    AppendHex2(result.firstPoseLine, table.NeutralPos[n], true);
    // With fewer than 8 fields, channelNames[n] stays empty and axisNames gets nothing for this
    // channel.
    if (fields.size() >= 8) {
      result.axisNames.emplace_back(fields[7]);
      result.channelNames[n] = fields[7];
    }
  }
  return result;
}

std::optional<DefIni> ReadDefIni(ToolkitServices& toolkit, const TextFiles& files,
                                 ChannelTable& table, const std::string& givenPath,
                                 const std::function<void(const std::string&)>& explain,
                                 const std::vector<std::string>& lookedIn) {
  const std::string path = givenPath.empty() ? files.InProgramFolder(kDefIniName) : givenPath;
  std::string error;
  std::string english;
  // The checks below run in order, and the first that fails sets both messages. A non-regular file
  // is tested before a missing one, so a folder is not reported as absent.
  std::optional<DefIni> result;
  // This branch fails without opening anything. With no path given and several places searched,
  // the message lists each place on its own line.
  if (givenPath.empty() && lookedIn.size() > 1) {
    // Installed: the program's folder is not where the user keeps files, so every place counts.
    std::string list;
    for (const std::string& place : lookedIn) list += "\n" + place;
    error = "初期設定ファイル（DEF.INI）が次のどこにもありません。" + list + std::string(kEnding);
    english = "DEF.INI: none of " + PlacesText(lookedIn, " or ") + " exists";
  } else if (!files.Exists(path) && files.Present(path)) {
    // A folder, a FIFO or a device: there is something, so "missing" would send the user looking
    // for the wrong fault.
    error =
        "初期設定ファイル（" + path + "）は通常のファイルではありません。" + std::string(kEnding);
    english = path + ": not a regular file (a folder, a FIFO or a device)";
  } else if (!files.Exists(path)) {
    // The text for the program's own folder is the one users know; a table named on the command
    // line is named as given.
    error = givenPath.empty()
                ? std::string(kDefIniMissing)
                : "初期設定ファイル（" + path + "）がありません。" + std::string(kEnding);
    english = path + ": no such file";
  } else if (const std::optional<std::int64_t> size = files.Size(path);
             size && *size > static_cast<std::int64_t>(kDefIniMaxBytes)) {
    error = "初期設定ファイル（" + path + "）が大きすぎます（" + std::to_string(*size) +
            "バイト、" + std::to_string(kDefIniMaxBytes) + "バイトまで）。" + std::string(kEnding);
    english = path + ": " + std::to_string(*size) + " bytes, more than a channel table can have (" +
              std::to_string(kDefIniMaxBytes) + ")";
  } else if (std::optional<std::string> text = files.ReadText(path, kDefIniMaxBytes); !text) {
    error = "初期設定ファイル（" + path + "）を読み込めませんでした。" + std::string(kEnding);
    english = path + ": it cannot be read";
  } else {
    // Parse messages name the path that was read, not DEF.INI.
    result = ParseDefIni(*text, table, error, path, &english);
  }
  // With explain, only the box is shown and the English reason goes to explain. Without it, the
  // message alone is shown. Either way EndProgram is called before the empty result is returned.
  if (!result) {
    if (explain) {
      toolkit.ShowBoxOnly(error);
      explain(english);
    } else {
      toolkit.ShowMessage(error);
    }
    toolkit.EndProgram();
  }
  return result;
}

// With " or " as lastJoin, {A, B, C} gives "A, B or C", two places give "A or B", one place gives
// just itself, and none gives an empty string.
std::string PlacesText(const std::vector<std::string>& places, std::string_view lastJoin) {
  std::string text;
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (i > 0) text += i + 1 == places.size() ? std::string(lastJoin) : std::string(", ");
    text += places[i];
  }
  return text;
}

}  // namespace marlu
