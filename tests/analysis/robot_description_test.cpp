// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/robot_description.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "support/build_paths.h"
#include "support/folder_files.h"

namespace marlu {
namespace {

// Reads a file from the source tree as raw bytes, so line ends reach the parser unchanged. If the
// file cannot be opened, the expectation fails but the string comes back empty, so the test goes
// on and fails again at the parse.
std::string ReadSource(const char* relative) {
  std::ifstream in(testing::PathFromUtf8(std::string(testing::kSourceDir) + "/" + relative),
                   std::ios::binary);
  EXPECT_TRUE(in.is_open()) << relative;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample documents every key with its default: reading it changes nothing.
TEST(RobotDescription, SampleFileHoldsTheDefaults) {
  DescriptionError error;
  std::optional<RobotDescription> d =
      ParseRobotDescription(ReadSource("data/robot.toml"), "robot.toml", error);
  // ASSERT stops here, because everything below dereferences `d`; the message gives the parser's
  // own "file:line:column: message" text.
  ASSERT_TRUE(d) << error.Text();
  const RobotDescription defaults;
  EXPECT_EQ(d->warningMargin, defaults.warningMargin);
  EXPECT_EQ(d->floorTolerance, defaults.floorTolerance);
  EXPECT_EQ(d->collisionTolerance, defaults.collisionTolerance);
  EXPECT_EQ(d->secondsPer60Deg, defaults.secondsPer60Deg);
  EXPECT_TRUE(d->allowedPairs.empty());
  // The sample sets no per-box mass, no channel limit and no per-channel speed, so each of these
  // stays unset rather than holding a value equal to a default.
  for (int b = 0; b < kFigureBoxes; ++b) EXPECT_FALSE(d->mass[b]) << b;
  for (int n = 1; n <= kChannels; ++n) EXPECT_FALSE(d->limit[n] || d->channelSecondsPer60Deg[n]);
  // Degrees per second is 60 divided by the seconds per 60 degrees: 428.6 here means a default of
  // about 0.14 s, because 60 / 0.14 = 428.57.
  EXPECT_NEAR(defaults.RatedDegPerS(5), 428.6, 0.1);
}

// The keys in the sample, set or shown in a comment, as RobotDescriptionKeys names them; true
// where the sample sets one.
std::map<std::pair<std::string, std::string>, bool> SampleKeys(const std::string& text) {
  // Maps (table, key) to true when some line outside a comment sets the key, and to false when the
  // key only appears in a `#` line.
  std::map<std::pair<std::string, std::string>, bool> keys;
  std::string table;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::string_view l = line;
    // Only one leading `#` is stripped, and then the spaces after it, so "# key = 1" reads like
    // "key = 1".
    const bool comment = l.starts_with('#');
    if (comment) l.remove_prefix(1);
    while (l.starts_with(' ')) l.remove_prefix(1);
    auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    // A table header is `[` followed by a lowercase letter, which keeps out array values and
    // quoted names. Every `[channel.N]` is folded into one "channel" table, so per-channel keys
    // match a single entry.
    if (l.size() > 1 && l[0] == '[' && std::islower(static_cast<unsigned char>(l[1]))) {
      table = std::string(l.substr(1, l.find(']') - 1));
      if (table.starts_with("channel.")) table = "channel";
      continue;
    }
    std::string key;
    std::size_t end = 0;
    // Quoted keys, such as box names, run to the closing quote, and `end` is moved past it. A line
    // with an unclosed quote is skipped.
    if (l.starts_with('"')) {
      end = l.find('"', 1);
      if (end == std::string_view::npos) continue;
      key = std::string(l.substr(1, end - 1));
      ++end;
    } else {
      while (end < l.size() && isName(l[end])) ++end;
      key = std::string(l.substr(0, end));
    }
    l.remove_prefix(end);
    while (l.starts_with(' ')) l.remove_prefix(1);
    // Only "key =" lines count, so commented prose whose first word is not followed by `=` is
    // ignored.
    if (key.empty() || !l.starts_with('=')) continue;
    // Every mass line that names a real box is recorded under the single name kAnyBoxName.
    if (table == "mass" && FigureBoxIndex(key)) key = kAnyBoxName;
    // The OR makes a key count as set whenever any uncommented line sets it, whatever order it
    // appears in alongside commented copies.
    keys[{table, key}] = keys[{table, key}] || !comment;
  }
  return keys;
}

// The sample is the description's documentation: it shows every key the reader knows, and the
// reader knows every key it shows or sets.
TEST(RobotDescription, SampleFileShowsEveryKeyTheReaderKnows) {
  const std::map<std::pair<std::string, std::string>, bool> sample =
      SampleKeys(ReadSource("data/robot.toml"));
  std::set<std::pair<std::string, std::string>> known;
  for (const DescriptionKey& k : RobotDescriptionKeys()) {
    // A `false` from emplace means the reader lists the same table and key twice.
    EXPECT_TRUE(known.emplace(std::string(k.table), std::string(k.key)).second)
        << k.table << "." << k.key << " twice";
    EXPECT_TRUE(sample.contains({std::string(k.table), std::string(k.key)}))
        << "the sample does not show " << k.table << "." << k.key;
  }
  int set = 0;
  for (const auto& [key, isSet] : sample) {
    EXPECT_TRUE(known.contains(key))
        << "the reader does not know " << key.first << "." << key.second;
    // Counts the keys the sample really sets, as against those it only shows in comments.
    set += isSet ? 1 : 0;
  }
  EXPECT_GE(set, 10) << "the sample sets its defaults";
}

TEST(RobotDescription, EveryKeyIsRead) {
  // Sets at least one key in each table the reader takes values from, including two channels and
  // two boxes.
  const std::string text = R"(
[balance]
warning_margin = 35
floor_tolerance = 0.5
[collision]
tolerance = 4
allowed = [["左前腕", "左もも"], ["胴", "右上腕"]]
[servo]
seconds_per_60deg = 0.2
[channel.7]
seconds_per_60deg = 0.1
min_deg = -45
max_deg = 90.5
[channel.24]
max_deg = 10
[mass]
"頭" = 5
"右足" = 0.25
)";
  DescriptionError error;
  std::optional<RobotDescription> d = ParseRobotDescription(text, "robot.toml", error);
  ASSERT_TRUE(d) << error.Text();
  EXPECT_EQ(d->warningMargin, 35);
  EXPECT_EQ(d->floorTolerance, 0.5);
  EXPECT_EQ(d->collisionTolerance, 4);
  // Channel 1 has no speed of its own and falls back to [servo]: 60 / 0.2 = 300. Channel 7's own
  // 0.1 gives 600.
  EXPECT_DOUBLE_EQ(d->RatedDegPerS(1), 300);
  EXPECT_DOUBLE_EQ(d->RatedDegPerS(7), 600);
  ASSERT_TRUE(d->limit[7]);
  EXPECT_EQ(d->limit[7]->minDeg, -45);
  EXPECT_EQ(d->limit[7]->maxDeg, 90.5);
  ASSERT_TRUE(d->limit[24]);
  // Channel 24 sets only max_deg, so its min_deg reads as -180.
  EXPECT_EQ(d->limit[24]->minDeg, -180);
  EXPECT_EQ(d->mass[*FigureBoxIndex("頭")], 5);
  EXPECT_EQ(d->mass[*FigureBoxIndex("右足")], 0.25);
  // Box 0 has no mass line, so it stays unset.
  EXPECT_FALSE(d->mass[0]);
  // Each inner list of two box names becomes one pair of figure box indices, in the order the file
  // gives the pairs.
  const std::vector<std::pair<int, int>> pairs{{2, 17}, {11, 19}};
  EXPECT_EQ(d->allowedPairs, pairs);
}

// `line` and `column` are 1-based. `says` must appear inside the message, and an empty `says`
// matches any message.
struct BadCase {
  const char* name;
  const char* text;
  int line;
  int column;
  const char* says;
};

class RobotDescriptionBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(RobotDescriptionBad, NamesFileLineAndColumn) {
  const BadCase& c = GetParam();
  DescriptionError error;
  // The path only labels the error. Parsing works on `text` alone, and no file is opened.
  EXPECT_FALSE(ParseRobotDescription(c.text, "/tmp/x/robot.toml", error));
  EXPECT_EQ(error.file, "/tmp/x/robot.toml");
  EXPECT_EQ(error.line, c.line) << error.Text();
  EXPECT_EQ(error.column, c.column) << error.Text();
  EXPECT_NE(error.message.find(c.says), std::string::npos) << error.Text();
  // An rfind anchored at position 0 is a prefix test: Text() must begin with "file:line:column: ".
  EXPECT_EQ(
      error.Text().rfind(
          "/tmp/x/robot.toml:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": ", 0),
      0u)
      << error.Text();
}

// Columns count characters from 1. In "warning_margin = = 3" the 14-letter key, a space, `=` and a
// space put the second `=` at column 18.
INSTANTIATE_TEST_SUITE_P(
    Cases, RobotDescriptionBad,
    ::testing::Values(
        BadCase{"Syntax", "[balance]\nwarning_margin = = 3\n", 2, 18, ""},
        BadCase{"UnknownKey", "[balance]\n\n  warnin_margin = 3\n", 3, 3, "warnin_margin"},
        BadCase{"UnknownTable", "[speed]\nx = 1\n", 1, 2, "speed"},
        BadCase{"UnknownBoxName", "[mass]\n\"尻\" = 1\n", 2, 1, "尻"},
        // Columns count characters, not bytes: the value stands at the 7th.
        BadCase{"NegativeMass", "[mass]\n\"頭\" = -1\n", 2, 7, "more than 0"},
        // A box without weight takes no part in the balance.
        BadCase{"ZeroMass", "[mass]\n\"頭\" = 0\n", 2, 7, "more than 0"},
        // nan and inf compare false with everything and would switch a check off.
        BadCase{"NanTolerance", "[collision]\ntolerance = nan\n", 2, 13, "finite"},
        BadCase{"InfiniteMargin", "[balance]\nwarning_margin = +inf\n", 2, 18, "finite"},
        BadCase{"NanLimit", "[channel.2]\nmax_deg = nan\n", 2, 11, "finite"},
        BadCase{"LimitPastAFullTurn", "[channel.2]\nmax_deg = 400\n", 2, 11, "-360 and 360"},
        BadCase{"DeepKey", "a.b.c.d.e.f.g.h.i = 1\n", 1, 16, "more than 8 parts"},
        BadCase{"ChannelOutOfRange", "[channel.25]\nmax_deg = 3\n", 1, 10, "1 to 24"},
        BadCase{"LimitsCrossed", "[channel.3]\nmin_deg = 10\nmax_deg = -10\n", 1, 1, "min_deg"},
        BadCase{"ZeroSpeed", "[servo]\nseconds_per_60deg = 0\n", 2, 21, "more than 0"},
        BadCase{"PairOfOne", "[collision]\nallowed = [[\"胴\"]]\n", 2, 12, "pair"},
        BadCase{"NotANumber", "[collision]\ntolerance = \"2\"\n", 2, 13, "not a number"},
        // Each kind of bound, and an unknown key in each kind of table, word for word.
        BadCase{"BelowItsLeast", "[balance]\ntip_deg = -1\n", 2, 11,
                "\"tip_deg\" must be at least 0"},
        BadCase{"PhysicsStepTooLong", "[physics]\ntime_step_s = 0.05\n", 2, 15,
                "\"time_step_s\" must be 0.0001 to 0.01"},
        BadCase{"PhysicsInertiaTooSmall", "[physics]\nrotor_inertia_kgm2 = 0\n", 2, 22,
                "\"rotor_inertia_kgm2\" must be 1e-07 to 1"},
        BadCase{"PhysicsOverloadTooLong", "[physics]\noverload_ms = 2e6\n", 2, 15,
                "\"overload_ms\" must be 1 to 1e+06"},
        BadCase{"PhysicsNotANumber", "[physics]\nsole_friction = true\n", 2, 17,
                "\"sole_friction\" is not a number"},
        BadCase{"UnknownKeyInAChannel", "[channel.3]\nspeed = 1\n", 2, 1,
                "unknown key \"speed\" in [channel.3]"},
        BadCase{"UnknownKeyInPhysics", "[physics]\ngravity = 9.8\n", 2, 1,
                "unknown key \"gravity\" in [physics]"},
        BadCase{"UnknownKeyAtTheTop", "tolerance = 2\n", 1, 1, "unknown key \"tolerance\""},
        BadCase{"ATableThatIsNot", "servo = 3\n", 1, 9, "\"servo\" is not a table"},
        BadCase{"AllowedNotAList", "[collision]\nallowed = 3\n", 2, 11,
                "\"allowed\" is not a list of pairs"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RobotDescription, FileMissingReadOrRejected) {
  const testing::TempFolder dir;
  ASSERT_TRUE(dir.Valid());
  const std::string path = dir.Utf8() + "/robot.toml";
  RobotDescription d;
  DescriptionError error;
  // Before the file exists the read reports Missing rather than Failed.
  EXPECT_EQ(ReadRobotDescription(path, d, error), DescriptionRead::Missing);
  // The description lives beside DEF.INI under the name robot.toml. Both sides go through
  // PathFromUtf8, so they are compared as paths, not as strings.
  EXPECT_EQ(testing::PathFromUtf8(RobotDescriptionBeside(dir.Utf8() + "/DEF.INI")),
            testing::PathFromUtf8(path));

  dir.Write("robot.toml", "[balance]\nwarning_margin = 40\n");
  EXPECT_EQ(ReadRobotDescription(path, d, error), DescriptionRead::Read);
  EXPECT_EQ(d.warningMargin, 40);

  dir.Write("robot.toml", "[balance]\nwarning_margin = 10\nbogus = 1\n");
  RobotDescription kept;
  EXPECT_EQ(ReadRobotDescription(path, kept, error), DescriptionRead::Failed);
  // A failed read leaves the description untouched: `kept` keeps its default and not the 10 read
  // before the bad line.
  EXPECT_EQ(kept.warningMargin, RobotDescription{}.warningMargin) << "defaults kept";
  EXPECT_EQ(error.Text(), path + ":3:1: unknown key \"bogus\" in [balance]");
}

}  // namespace
}  // namespace marlu
