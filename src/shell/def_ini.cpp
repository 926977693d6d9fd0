/*
 * Fills the channel table from the settings file DEF.INI. After three header lines, each of the
 * next 24 lines is one channel, split at commas into a direction, a hexadecimal home position in
 * the third field, a decimal trim in the fourth and, optionally, a name in the eighth. ParseDefIni
 * sets each channel's Trim, Reverse, NeutralPos and CurrentPos and builds a first pose line from
 * the neutral positions. ReadDefIni finds and reads the file, and on any failure shows the
 * Japanese message and ends the program.
 */
#include "shell/def_ini.h"

#include "common/numtext.h"
#include "common/text_lines.h"

namespace marlu {
namespace {

constexpr std::string_view kEnding = "\nエラーのためアプリケーションを終了します。";
constexpr std::size_t kHeaderLines = 3;
constexpr std::size_t kMinFields = 4;

// n commas give n+1 fields, empty ones included: "a,,b" gives three, and an empty line gives one
// empty field.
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

std::string LineError(std::size_t lineNo, std::string_view what) {
  return "初期設定ファイル（DEF.INI）の" + std::to_string(lineNo) + "行目" + std::string(what) +
         std::string(kEnding);
}

}  // namespace

std::optional<DefIni> ParseDefIni(std::string_view text, ChannelTable& table, std::string& error) {
  std::vector<std::string_view> lines = SplitLines(text);
  if (lines.size() < kHeaderLines + kChannels) {
    error = LineError(lines.size() + 1, "がありません（チャンネルの行が24行必要です）。");
    return std::nullopt;
  }
  DefIni result;
  result.firstPoseLine = "@01";
  for (int n = 1; n <= kChannels; ++n) {
    std::size_t lineNo = kHeaderLines + n;
    std::vector<std::string_view> fields = SplitFields(lines[lineNo - 1]);
    if (fields.size() < kMinFields) {
      error = LineError(lineNo, "の項目が足りません（4項目以上必要です）。");
      // Channels before the short line have already been written into the table.
      return std::nullopt;
    }
    std::string_view direction = fields[0];
    // Only the last two characters of the field are read as hexadecimal.
    std::int16_t home = static_cast<std::int16_t>(ReadHex(LastChars(fields[2], 2)));
    table.Trim[n] = ToInt16(ReadDecimal(fields[3]));
    // A direction ending in a digit from 1 to 9 reverses the channel; an empty direction, one
    // ending in 0 or one ending in anything else does not.
    table.Reverse[n] = (!direction.empty() && direction.back() >= '1' && direction.back() <= '9')
                           ? std::int16_t{-1}
                           : std::int16_t{0};
    table.NeutralPos[n] = table.ServoFromLogical(n, home);
    table.CurrentPos[n] = table.NeutralPos[n];
    result.firstPoseLine.push_back(ChannelLetter(n));
    // Each channel adds its letter and two hex digits, so the line is 3 + 24×3 = 75 characters,
    // the pose line length.
    AppendHex2(result.firstPoseLine, table.NeutralPos[n], true);
    if (fields.size() >= 8) {
      // Channels without an eighth field add no name, so an index into axisNames need not match
      // the channel number.
      result.axisNames.emplace_back(fields[7]);
      result.channelNames[n] = fields[7];
    }
  }
  return result;
}

std::optional<DefIni> ReadDefIni(ToolkitServices& toolkit, const TextFiles& files,
                                 ChannelTable& table, const std::string& givenPath) {
  const std::string path = givenPath.empty() ? files.InProgramFolder(kDefIniName) : givenPath;
  if (!files.Exists(path)) {
    toolkit.ShowMessage(kDefIniMissing);
    toolkit.EndProgram();
    return std::nullopt;
  }
  std::optional<std::string> text = files.ReadText(path);
  std::string error;
  std::optional<DefIni> result;
  // A file that exists but cannot be read gets its own message and ends the program as a parse
  // error does.
  if (!text) {
    error = "初期設定ファイル（DEF.INI）を読み込めませんでした。" + std::string(kEnding);
  } else {
    result = ParseDefIni(*text, table, error);
  }
  if (!result) {
    toolkit.ShowMessage(error);
    toolkit.EndProgram();
  }
  return result;
}

}  // namespace marlu
