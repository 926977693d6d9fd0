// SPDX-License-Identifier: GPL-3.0-or-later
// DEF.INI as it may come from a user's disk: any bytes, decoded as the program decodes them, then
// read into the channel table. The reader must either give a full table and a 75-character first
// pose line, or a message that names the file; it never crashes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_decoding.h"
#include "common/text_lines.h"
#include "fuzz_check.h"
#include "robot/channel_table.h"
#include "robot/def_ini.h"

namespace {

using marlu::fuzz::HexDigitValue;
using marlu::fuzz::IsUtf8;
using marlu::fuzz::WrittenHex2;

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    std::size_t comma = line.find(',');
    fields.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The home value when the field is plain ASCII: its last two characters as hex, blanks and tabs
// skipped, stopping at the first other character.
int AsciiHome(std::string_view field) {
  std::string_view last = field.size() > 2 ? field.substr(field.size() - 2) : field;
  int value = 0;
  for (char c : last) {
    if (c == ' ' || c == '\t') continue;
    int d = HexDigitValue(c, true);
    if (d < 0) d = HexDigitValue(c, false);
    if (d < 0) break;
    value = value * 16 + d;
  }
  return value;
}

// A trim written as a plain integer of a few digits, which needs no rounding; -1000000 otherwise.
int PlainTrim(std::string_view field) {
  std::size_t i = 0;
  bool negative = false;
  if (!field.empty() && (field[0] == '-' || field[0] == '+')) {
    negative = field[0] == '-';
    i = 1;
  }
  if (field.size() == i || field.size() - i > 4) return -1000000;
  int value = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return -1000000;
    value = value * 10 + (field[i] - '0');
  }
  return negative ? -value : value;
}

std::int16_t Wrap16(int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text = marlu::DecodeTextBytes(marlu::fuzz::AsText(data, size));
  FUZZ_CHECK(IsUtf8(text));

  marlu::ChannelTable table;
  std::string error;
  std::optional<marlu::DefIni> ini = marlu::ParseDefIni(text, table, error);

  // Usable exactly when there are 3 header lines and 24 channel lines of at least 4 fields.
  std::vector<std::string_view> lines = marlu::SplitLines(text);
  bool usable = lines.size() >= 27;
  for (std::size_t i = 3; usable && i < 27; ++i) usable = Fields(lines[i]).size() >= 4;
  FUZZ_CHECK(ini.has_value() == usable);

  if (!ini) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(error.find("DEF.INI") != std::string::npos);
    FUZZ_CHECK(IsUtf8(error));
    return 0;
  }

  const std::string& pose = ini->firstPoseLine;
  FUZZ_CHECK(pose.size() == 75);
  FUZZ_CHECK(pose.compare(0, 3, "@01") == 0);
  FUZZ_CHECK(ini->axisNames.size() <= 24);

  std::size_t names = 0;
  for (int n = 1; n <= marlu::kChannels; ++n) {
    std::vector<std::string_view> f = Fields(lines[static_cast<std::size_t>(2 + n)]);
    std::size_t at = static_cast<std::size_t>(3 * n);
    FUZZ_CHECK(pose[at] == 'A' + n - 1);
    FUZZ_CHECK(WrittenHex2(pose, at + 1, true) == (table.NeutralPos[n] & 0xFF));
    FUZZ_CHECK(table.CurrentPos[n] == table.NeutralPos[n]);

    char last = f[0].empty() ? '\0' : f[0].back();
    bool reversed = last >= '1' && last <= '9';
    FUZZ_CHECK(table.Reverse[n] == (reversed ? -1 : 0));

    // Whatever the fields hold, the neutral position is a home value 0..255 moved by the trim.
    int logical = Wrap16(table.NeutralPos[n] - table.Trim[n]);
    FUZZ_CHECK(logical >= 0 && logical <= 255);
    if (IsAscii(f[2])) {
      int home = AsciiHome(f[2]);
      FUZZ_CHECK(logical == (reversed ? 255 - home : home));
    }
    int trim = PlainTrim(f[3]);
    if (trim != -1000000) FUZZ_CHECK(table.Trim[n] == trim);

    if (f.size() >= 8) {
      FUZZ_CHECK(names < ini->axisNames.size());
      FUZZ_CHECK(ini->axisNames[names] == f[7]);
      ++names;
    }
    // By channel, each name stands at its own channel, and none where the line has none.
    FUZZ_CHECK(ini->channelNames[n] == (f.size() >= 8 ? f[7] : std::string_view()));
  }
  FUZZ_CHECK(ini->channelNames[0].empty());
  FUZZ_CHECK(names == ini->axisNames.size());
  return 0;
}
