// SPDX-License-Identifier: GPL-3.0-or-later
// sim-marlu --check run as a CI job runs it: the built program, with no display and no Qt
// platform named, on motion files in a temporary folder.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <nlohmann/json.hpp>
#include <string>

#include "support/program_folder.h"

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

struct CheckRun {
  int status = -1;
  std::string out;
  std::string err;
};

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
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      env.remove(QString::fromLatin1(name));
    }
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(folder.Path()));
    args.prepend(QStringLiteral("--check"));
    args << QStringLiteral("--def-ini") << QString::fromStdString(folder.File("DEF.INI"));
    p.start(QStringLiteral(MARLU_PROGRAM), args);
    CheckRun run;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return run;
    run.status = p.exitCode();
    run.out = p.readAllStandardOutput().toStdString();
    run.err = p.readAllStandardError().toStdString();
    return run;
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
  EXPECT_NE(run.out.find("lift.txt:2: balance: 転倒の恐れ（余裕 -"), std::string::npos) << run.out;
  // 64 units (45 degrees) in 32 ms on channels 2 and 3, half that on channel 4.
  EXPECT_NE(run.out.find("lift.txt:2: speed: 速度超過：B 1412°/s\n"
                         "lift.txt:2: speed: 速度超過：C 1412°/s\n"
                         "lift.txt:2: speed: 速度超過：D 706°/s\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("lift.txt:1:"), std::string::npos) << "the first row is calm";
  EXPECT_NE(run.out.find("lift.txt: 4 findings, 288 ms, "), std::string::npos) << run.out;
}

TEST_F(CheckCommand, JsonDocument) {
  const CheckRun run = Check({"--json", "lift.txt", "calm.txt"});
  EXPECT_EQ(run.status, 1) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  ASSERT_EQ(doc["files"].size(), 2u);
  const nlohmann::json& lift = doc["files"][0];
  EXPECT_EQ(lift["path"], "lift.txt");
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
  // Standing on the right foot alone: its ankle and sole.
  EXPECT_EQ(balance["support"], nlohmann::json::array({9, 10}));
  const nlohmann::json& speed = lift["findings"][1];
  EXPECT_EQ(speed["kind"], "speed");
  EXPECT_EQ(speed["channel"], 2);
  EXPECT_NEAR(speed["deg_per_s"].get<double>(), 64 * 180.0 / 255 / 0.032, 0.1);
  EXPECT_NEAR(speed["limit"].get<double>(), 428.6, 0.1);
  EXPECT_EQ(doc["files"][1]["findings"].size(), 0u);
}

TEST_F(CheckCommand, UnreadableFileIsStatusTwoAndTheOthersAreStillChecked) {
  const CheckRun run = Check({"missing.txt", "lift.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("missing.txt"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("lift.txt: 4 findings"), std::string::npos) << run.out;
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
