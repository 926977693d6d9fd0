// SPDX-License-Identifier: GPL-3.0-or-later
// robot.toml as a hostile user or a broken tool leaves it: a directory, a FIFO nobody writes, a
// device without end, a file far too large or nested too deep, numbers that switch checks off.
// `--check` says what is wrong with it (file, and line and column where there is one), ends with
// status 2 and still checks the motions with the defaults; the window says so and goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/case_names.h"
#include "support/pose_lines.h"
#include "support/program_process.h"

namespace marlu {
namespace {

namespace fs = std::filesystem;

// `sim-marlu --check calm.txt` in `folder`, without a display, as CI runs it. A program that
// blocks on the file never ends: the wait runs out and the test fails.
testing::CommandRun Check(const testing::ProgramFolder& folder) {
  return testing::RunWithoutDisplay(folder,
                                    {"--check", QString::fromStdString(folder.File("calm.txt"))},
                                    testing::ProgramProcess::kWaitMs);
}

struct HostileCase {
  const char* name;
  // Makes robot.toml at the path it is given.
  std::function<void(const std::string& path)> make;
  // What the message says after "<path>".
  const char* said;
};

void Text(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

std::string Repeated(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

const HostileCase kHostile[] = {
    {"Directory", [](const std::string& p) { fs::create_directory(p); },
     ": is a directory, not a file"},
    {"FifoWithoutWriter", [](const std::string& p) { mkfifo(p.c_str(), 0600); },
     ": is not a regular file"},
    {"EndlessDevice", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
     ": is not a regular file"},
    {"TooLarge",
     [](const std::string& p) { Text(p, Repeated("[balance]\nwarning_margin = 20\n", 40000)); },
     ": 1200000 bytes, more than a robot description can have (1048576)"},
    {"DeepTableHeader", [](const std::string& p) { Text(p, "[a" + Repeated(".a", 40000) + "]\n"); },
     ":1:17: a key of more than 8 parts"},
    {"DeepDottedKeyInInlineTable",
     [](const std::string& p) { Text(p, "x = { a" + Repeated(".a", 40000) + " = 1 }\n"); },
     ":1:22: a key of more than 8 parts"},
    {"DeepArrays",
     [](const std::string& p) { Text(p, "x = " + Repeated("[", 200) + Repeated("]", 200) + "\n"); },
     ":1:13: values nested more than 8 deep"},
    {"NanTolerance", [](const std::string& p) { Text(p, "[collision]\ntolerance = nan\n"); },
     ":2:13: \"tolerance\" must be a finite number"},
    {"InfiniteServoSpeed",
     [](const std::string& p) { Text(p, "[servo]\nseconds_per_60deg = inf\n"); },
     ":2:21: \"seconds_per_60deg\" must be a finite number"},
    {"NanAngleLimit",
     [](const std::string& p) { Text(p, "[channel.7]\nmin_deg = nan\nmax_deg = 90\n"); },
     ":2:11: \"min_deg\" must be a finite number"},
    {"AngleLimitPastAFullTurn",
     [](const std::string& p) { Text(p, "[channel.7]\nmin_deg = -1000\n"); },
     ":2:11: \"min_deg\" must be between -360 and 360 degrees from home"},
    {"ZeroMass", [](const std::string& p) { Text(p, "[mass]\n\"腰\" = 0\n"); },
     ":2:7: \"腰\" must be more than 0"},
    {"NegativeMass", [](const std::string& p) { Text(p, "[mass]\n\"頭\" = -1.5\n"); },
     ":2:7: \"頭\" must be more than 0"},
};

class HostileRobotToml : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileRobotToml, CheckSaysWhatIsWrongAndEndsWithStatusTwo) {
  testing::ProgramFolder folder;
  folder.Write("DEF.INI", testing::SampleDefIni());
  folder.Write("calm.txt", testing::PoseFileRow(0x80));
  const std::string path = folder.File("robot.toml");
  GetParam().make(path);
  const testing::CommandRun run = Check(folder);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("sim-marlu: " + path + GetParam().said), std::string::npos) << run.err;
  // The motion is checked all the same, with the defaults.
  EXPECT_NE(run.out.find("calm.txt: 0 findings"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(ProgramAttack, HostileRobotToml, ::testing::ValuesIn(kHostile),
                         testing::CaseName{});

TEST(HostileRobotTomlWindow, ADirectoryIsSaidAndTheLinkIsServedWithTheDefaults) {
  const testing::ProgramFolder directory;
  testing::ProgramProcess p(
      {"--link", "tcp:0", "--robot", QString::fromStdString(directory.Path())});
  ASSERT_FALSE(p.LinkAddress().empty()) << p.Err();
  EXPECT_TRUE(p.WaitForError(directory.Path() + ": is a directory, not a file")) << p.Err();
  ASSERT_TRUE(p.WaitSignalsWatched());
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
}

TEST(HostileRobotTomlShiftJis, AShiftJisFileReadsAsDefIniDoes) {
  testing::ProgramFolder folder;
  folder.Write("DEF.INI", testing::SampleDefIni());
  folder.Write("calm.txt", testing::PoseFileRow(0x80));
  // Shift-JIS for: [mass] "頭" = 5.0, with a comment in Japanese.
  const std::string sjis = "# \x8f\x64\x82\xb3\n[mass]\n\"\x93\xaa\" = 5.0\n";
  folder.Write("robot.toml", sjis);
  const testing::CommandRun run = Check(folder);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace marlu
