// SPDX-License-Identifier: GPL-3.0-or-later
// sim-marlu --check run as a CI job runs it: the built program, with no display and no Qt
// platform named, on motion files in a temporary folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/plausible_motions.h"
#include "support/program_folder.h"
#include "support/program_process.h"

namespace marlu {
namespace {

// "@" + time, then the 24 channels at home (0x80) except those given, then the step and stop.
std::string Row(const char* time, std::initializer_list<std::pair<int, int>> moved,
                const char* tail) {
  std::string row = std::string("@") + time;
  for (int n = 1; n <= kChannels; ++n) {
    int v = 0x80;
    for (const auto& [channel, pos] : moved) {
      if (channel == n) v = pos;
    }
    char field[4];
    std::snprintf(field, sizeof field, "%c%02X", 'A' + n - 1, v);
    row += field;
  }
  return row + tail + "\r\n";
}

using CheckRun = testing::CommandRun;

class CheckCommand : public ::testing::Test {
 protected:
  testing::ProgramFolder folder;

  void SetUp() override {
    folder.Write("DEF.INI", testing::SampleDefIni());
    folder.Write("calm.txt", Row("30", {}, ",+00!00"));
    // Row 2 lifts a leg high in 32 ms without shifting the weight.
    folder.Write("lift.txt", Row("10", {}, ",+01!00") +
                                 Row("02", {{2, 0xC0}, {3, 0xC0}, {4, 0x60}}, ",+00!00"));
  }

  CheckRun Check(QStringList args) {
    args.prepend(QStringLiteral("--check"));
    return testing::RunWithoutDisplay(folder, args);
  }
};

TEST_F(CheckCommand, NothingFoundIsStatusZero) {
  const CheckRun run = Check({"calm.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "calm.txt: 0 findings, 768 ms, 47 frames, smallest margin 144\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(CheckCommand, FindingsAreOneLinePerRowKindAndChannel) {
  const CheckRun run = Check({"lift.txt"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("lift.txt:2: error: balance: 転倒の恐れ（余裕 -"), std::string::npos)
      << run.out;
  // 64 units (45 degrees) in 32 ms on channels 2 and 3, half that on channel 4.
  EXPECT_NE(run.out.find("lift.txt:2: error: speed: 速度超過：B 1412°/s\n"
                         "lift.txt:2: error: speed: 速度超過：C 1412°/s\n"
                         "lift.txt:2: error: speed: 速度超過：D 706°/s\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("lift.txt:1:"), std::string::npos) << "the first row is calm";
  EXPECT_NE(run.out.find("lift.txt: 4 findings, 288 ms, "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("; 4 errors, 0 warnings\n"), std::string::npos) << run.out;
}

TEST_F(CheckCommand, JsonDocument) {
  const CheckRun run = Check({"--json", "lift.txt", "calm.txt"});
  EXPECT_EQ(run.status, 1) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["schema"], 2);
  ASSERT_EQ(doc["files"].size(), 2u);
  const nlohmann::json& lift = doc["files"][0];
  EXPECT_EQ(lift["path"], "lift.txt");
  EXPECT_EQ(lift["status"], 1);
  EXPECT_EQ(lift["errors"], 4);
  EXPECT_EQ(lift["warnings"], 0);
  EXPECT_EQ(lift["accepted"], 0);
  EXPECT_EQ(lift["duration_ms"], 288);
  EXPECT_EQ(lift["frames"], 16 + 2);
  EXPECT_LT(lift["min_margin"].get<double>(), 0);
  ASSERT_EQ(lift["findings"].size(), 4u);
  const nlohmann::json& balance = lift["findings"][0];
  EXPECT_EQ(balance["kind"], "balance");
  EXPECT_EQ(balance["line"], 2);
  EXPECT_EQ(balance["row"], 1);
  EXPECT_GT(balance["at_ms"].get<int>(), 256);
  EXPECT_LT(balance["margin"].get<double>(), 0);
  EXPECT_TRUE(balance["lean"].is_number());
  EXPECT_EQ(balance["severity"], "error");
  EXPECT_EQ(balance["verdict"], "falls");
  EXPECT_GT(balance["roll"].get<double>(), 3);
  // It rolls over onto the left forearm.
  EXPECT_NE(balance["rests_on_names"].dump().find("左前腕"), std::string::npos) << balance;
  EXPECT_EQ(balance["accepted"], false);
  // Standing on the right foot alone before it rolls over: its sole (the robot has already rocked
  // onto the sole's edge, off the ankle block, by the worst frame).
  EXPECT_EQ(balance["support"], nlohmann::json::array({10}));
  const nlohmann::json& speed = lift["findings"][1];
  EXPECT_EQ(speed["kind"], "speed");
  EXPECT_EQ(speed["channel"], 2);
  EXPECT_EQ(speed["severity"], "error");
  EXPECT_NEAR(speed["deg_per_s"].get<double>(), 64 * 180.0 / 255 / 0.032, 0.1);
  EXPECT_NEAR(speed["limit"].get<double>(), 428.6, 0.1);
  EXPECT_EQ(doc["files"][1]["findings"].size(), 0u);
  EXPECT_EQ(doc["files"][1]["status"], 0);
}

TEST_F(CheckCommand, UnreadableFileIsStatusTwoAndTheOthersAreStillChecked) {
  const CheckRun run = Check({"missing.txt", "lift.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("missing.txt"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("lift.txt: 4 findings"), std::string::npos) << run.out;
  // In the JSON the unreadable file is there with its error, the others with their own status.
  const CheckRun json = Check({"--json", "missing.txt", "lift.txt"});
  EXPECT_EQ(json.status, 2);
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  ASSERT_EQ(doc["files"].size(), 2u);
  EXPECT_EQ(doc["files"][0]["path"], "missing.txt");
  EXPECT_EQ(doc["files"][0]["status"], 2);
  EXPECT_TRUE(doc["files"][0]["error"].is_string());
  EXPECT_FALSE(doc["files"][0].contains("findings"));
  EXPECT_EQ(doc["files"][1]["status"], 1);
}

// A blank line ends the reading: the colliding row after it is never played, and that is an
// error, not a pass.
TEST_F(CheckCommand, BlankLineBeforeABadRowIsReported) {
  folder.Write("blank.txt", Row("30", {}, ",+01!00") + "\r\n" + Row("30", {{7, 0xD8}}, ",+00!00"));
  const CheckRun run = Check({"blank.txt"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(
      run.out.find("blank.txt:2: error: file: 読み込みはこの空行で終わり、ここから先の動作行 1 "
                   "行は再生されません\n"),
      std::string::npos)
      << run.out;
}

// A 28-degree forward lean stands: a warning, which fails the build only when asked.
TEST_F(CheckCommand, FailOnSetsWhichSeverityFails) {
  folder.Write("lean.txt", testing::HandMotionText(testing::Lean28(false)));
  const CheckRun plain = Check({"lean.txt"});
  EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
  EXPECT_NE(plain.out.find("lean.txt:2: warning: lean: 傾き 28°（限界 20°）"), std::string::npos)
      << plain.out;
  EXPECT_EQ(Check({"--fail-on", "error", "lean.txt"}).status, 0);
  EXPECT_EQ(Check({"--fail-on=warning", "lean.txt"}).status, 1);
  // Errors fail either way.
  EXPECT_EQ(Check({"--fail-on", "warning", "lift.txt"}).status, 1);
  const CheckRun wrong = Check({"--fail-on", "never", "lean.txt"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("--fail-on takes error or warning"), std::string::npos) << wrong.err;
}

TEST_F(CheckCommand, AcceptedFindingsAreHonouredAndListed) {
  folder.Write("lift.check.toml",
               "# The lift is meant: a quick knee for a kick.\n"
               "[[accept]]\nline = 2\nkind = \"speed\"\nreason = \"蹴りの速さ\"\n"
               "[[accept]]\nline = 2\nkind = \"balance\"\n");
  const CheckRun run = Check({"lift.txt"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("lift.txt:2: accepted error: speed: 速度超過：B 1412°/s（蹴りの速さ）\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("lift.txt:2: accepted error: balance: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("; 0 errors, 0 warnings, 4 accepted\n"), std::string::npos) << run.out;
  const nlohmann::json doc = nlohmann::json::parse(Check({"--json", "lift.txt"}).out);
  EXPECT_EQ(doc["files"][0]["accepted"], 4);
  EXPECT_EQ(doc["files"][0]["findings"][1]["accepted_because"], "蹴りの速さ");

  // Only what it names: channel 2's speed, not channel 3's. An entry that names nothing is said.
  folder.Write("lift.check.toml",
               "[[accept]]\nline = 2\nkind = \"speed\"\nchannel = 2\n"
               "[[accept]]\nline = 1\nkind = \"support\"\n");
  const CheckRun some = Check({"lift.txt"});
  EXPECT_EQ(some.status, 1);
  EXPECT_NE(some.out.find("lift.txt:2: accepted error: speed: 速度超過：B"), std::string::npos)
      << some.out;
  EXPECT_NE(some.out.find("lift.txt:2: error: speed: 速度超過：C"), std::string::npos) << some.out;
  EXPECT_EQ(some.err, "sim-marlu: lift.check.toml: line 1 support: no such finding to accept\n");

  // A sidecar that cannot be read is named with its line and column; nothing is accepted.
  folder.Write("lift.check.toml", "[[accept]]\nline = 2\nkind = \"wobble\"\n");
  const CheckRun bad = Check({"lift.txt"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("lift.check.toml:3:8: \"kind\" is one of"), std::string::npos) << bad.err;
  EXPECT_NE(bad.out.find("lift.txt:2: error: speed:"), std::string::npos) << bad.out;
}

// A motion that continues from another pose: the first row's way there is checked from it.
TEST_F(CheckCommand, FromChecksTheMotionAsItContinuesFromAPose) {
  folder.Write("raised.txt", Row("30", {{8, 0xE3}}, ",+00!00"));
  folder.Write("home.txt", Row("02", {}, ",+00!00"));
  EXPECT_EQ(Check({"home.txt"}).status, 0);
  const CheckRun run =
      Check({"--from", QString::fromStdString(folder.File("raised.txt")), "home.txt"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("home.txt:1: error: speed: 速度超過：H 2184°/s"), std::string::npos)
      << run.out;
  const CheckRun two = Check({"--from", "lift.txt", "home.txt"});
  EXPECT_EQ(two.status, 2);
  EXPECT_NE(two.err.find("not a pose file of one motion line"), std::string::npos) << two.err;
  EXPECT_EQ(two.out, "");
}

TEST_F(CheckCommand, WrongOptionsAreStatusTwo) {
  for (const QStringList& args : {QStringList{"--repeats", "0", "calm.txt"},
                                  QStringList{"--frobnicate", "calm.txt"}, QStringList{}}) {
    const CheckRun run = Check(args);
    EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(run.err.ends_with(" (see sim-marlu --help)\n")) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(CheckCommand, BadRobotDescriptionIsStatusTwoWithItsLineAndColumn) {
  folder.Write("robot.toml", "[balance]\nwarning_margin = 20\n[mass]\n\"しっぽ\" = 3\n");
  const CheckRun run = Check({"calm.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(folder.File("robot.toml") + ":4:1: unknown box name"), std::string::npos)
      << run.err;
  // Checked with the defaults all the same.
  EXPECT_NE(run.out.find("calm.txt: 0 findings"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace marlu
