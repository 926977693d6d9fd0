// SPDX-License-Identifier: GPL-3.0-or-later
// sim-marlu --check --physics and the model's export, run as a CI job runs them: the built
// program on files in a temporary folder, no display.
#include <gtest/gtest.h>

#include <QFile>
#include <nlohmann/json.hpp>

#include "support/program_folder.h"
#include "support/program_process.h"

#if MARLU_HAVE_PHYSICS
#include <mujoco/mujoco.h>

#include "physics/physics_fixture.h"
#endif

namespace marlu {
namespace {

using ProgramRun = testing::CommandRun;

class PhysicsCommand : public ::testing::Test {
 protected:
  testing::ProgramFolder folder;
  void SetUp() override { folder.Write("DEF.INI", testing::SampleDefIni()); }

  ProgramRun Start(const QStringList& args) { return testing::RunWithoutDisplay(folder, args); }
};

#if MARLU_HAVE_PHYSICS

// Writes one motion-file line per row, ending in "+00" when the row's step is 0 and "+01" for any
// other step. The first row with an empty pose ends the text, so rows after it are never written.
// For example, a table of two filled rows and then an empty one gives two lines.
std::string FileText(const MotionTable& t) {
  std::string out;
  for (const MotionRow& r : t) {
    if (r.pose.empty()) break;
    out += r.pose + "," + (r.step == 0 ? "+00" : "+01") + "!00\r\n";
  }
  return out;
}

TEST_F(PhysicsCommand, StepsThatStandAndStepsThatFall) {
  // The same stepping at full timing (480, 320) and at a quarter of it (120, 80): the slow file is
  // expected to stand and the quick one to fall.
  folder.Write("steps.txt", FileText(testing::SteppingInPlace(480, 320)));
  folder.Write("quick.txt", FileText(testing::SteppingInPlace(480 / 4, 320 / 4)));
  const ProgramRun run = Start({"--check", "--physics", "steps.txt", "quick.txt"});
  // Status 1 comes from the fall found in quick.txt, even though steps.txt has no findings.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("steps.txt: 0 findings, 3200 ms, "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(": error: fall: 転倒："), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("quick.txt: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(", fell; "), std::string::npos) << run.out;

  const ProgramRun json = Start({"--check", "--physics", "--json", "quick.txt"});
  EXPECT_EQ(json.status, 1) << json.err;
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  const nlohmann::json& file = doc.at("files").at(0);
  EXPECT_EQ(file.at("path"), "quick.txt");
  EXPECT_TRUE(file.at("fell").get<bool>());
  bool fall = false;
  for (const nlohmann::json& f : file.at("findings")) {
    // The JSON keeps two numbers for each finding, and the line is always its row plus one.
    EXPECT_EQ(f.at("line").get<int>(), f.at("row").get<int>() + 1);
    if (f.at("kind") == "fall") fall = true;
  }
  EXPECT_TRUE(fall) << json.out;
}

// The check starts from the --from pose, settled on the floor, as the static checks do: a robot
// leaning past its toes falls before the motion can bring it back, from home it stands.
TEST_F(PhysicsCommand, StartsFromTheFromPose) {
  // Channels 4 and 14 moved by opposite amounts, used only as the starting pose for `--from`.
  folder.Write(
      "lean.txt",
      FileText(testing::Motion({testing::PoseRow(testing::Moved({{4, 60}, {14, -60}}), 800)})));
  folder.Write("home.txt",
               FileText(testing::Motion({testing::PoseRow(testing::PhysicsHome(), 800)})));
  const ProgramRun fromHome = Start({"--check", "--physics", "home.txt"});
  EXPECT_EQ(fromHome.status, 0) << fromHome.err;
  EXPECT_NE(fromHome.out.find("home.txt: 0 findings"), std::string::npos) << fromHome.out;

  // The same home.txt that stood from home now falls on its first line, because the run starts
  // leaning.
  const ProgramRun fromLean = Start({"--check", "--physics", "--from", "lean.txt", "home.txt"});
  EXPECT_EQ(fromLean.status, 1) << fromLean.err;
  EXPECT_NE(fromLean.out.find("home.txt:1: error: fall: "), std::string::npos) << fromLean.out;
}

TEST_F(PhysicsCommand, ExportedMjcfAndUrdf) {
  const ProgramRun mjcf =
      Start({"--export-mjcf", QString::fromStdString(folder.File("robot.xml"))});
  ASSERT_EQ(mjcf.status, 0) << mjcf.err;
  // The error buffer starts empty, so a failed load with no message shows nothing extra.
  char error[1000] = "";
  mjModel* m = mj_loadXML(folder.File("robot.xml").c_str(), nullptr, error, sizeof error);
  ASSERT_NE(m, nullptr) << error;
  // The MJCF keeps one more joint than the URDF (23 against 22), since the URDF's root is fused
  // with the world.
  EXPECT_EQ(m->njnt, 23);
  mj_deleteModel(m);

  // The "=" form as well.
  const ProgramRun urdf =
      Start({"--export-urdf=" + QString::fromStdString(folder.File("robot.urdf"))});
  ASSERT_EQ(urdf.status, 0) << urdf.err;
  // MuJoCo reads URDF too: the same tree and masses, the waist (the root link) fused with the
  // world.
  m = mj_loadXML(folder.File("robot.urdf").c_str(), nullptr, error, sizeof error);
  ASSERT_NE(m, nullptr) << error;
  EXPECT_EQ(m->njnt, 22);
  mjModel* made = mj_loadXML(folder.File("robot.xml").c_str(), nullptr, error, sizeof error);
  ASSERT_NE(made, nullptr) << error;
  ASSERT_EQ(m->nbody, made->nbody - 1);
  // Body 0 is MuJoCo's world in both models, so the loop starts at 1. URDF body b is compared with
  // MJCF body b+1, because the MJCF has one extra body.
  for (int b = 1; b < m->nbody; ++b) {
    EXPECT_STREQ(mj_id2name(m, mjOBJ_BODY, b), mj_id2name(made, mjOBJ_BODY, b + 1));
    EXPECT_NEAR(m->body_mass[b], made->body_mass[b + 1], 1e-6);
  }
  mj_deleteModel(made);
  mj_deleteModel(m);
}

TEST_F(PhysicsCommand, ExportToAFolderThatIsNotThereFails) {
  const ProgramRun run =
      Start({"--export-mjcf", QString::fromStdString(folder.File("none/robot.xml"))});
  // An export into a folder that does not exist is a usage failure with status 2; the folder is
  // not created.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot be written"), std::string::npos) << run.err;
}

#else

TEST_F(PhysicsCommand, SaysPhysicsIsNotAvailable) {
  // A single pose line, so the run reaches the physics check instead of failing on the file.
  folder.Write("calm.txt", "@30" + std::string(72, '0') + ",+00!00\r\n");
  const ProgramRun run = Start({"--check", "--physics", "calm.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("physics is not available"), std::string::npos) << run.err;
}

#endif

// The exports' options, each mistake one line, as for the program's other usage errors. (The
// fixture adds --def-ini DEF.INI at the end.)
TEST_F(PhysicsCommand, ExportOptionMistakesAreOneLineEach) {
  struct Case {
    QStringList args;
    std::string said;
  };
  // Each case is run on its own. After each one, neither a.xml nor b.urdf may exist, so a rejected
  // command never writes a partial export.
  for (const Case& c : {
           Case{{"--export-mjcf", "a.xml", "--export-urdf", "b.urdf"},
                "--export-urdf is given more than once"},
           Case{{"--export-mjcf", "a.xml", "--def-ini", "x"}, "--def-ini is given more than once"},
           Case{{"--export-mjcf", "a.xml", "--bogus"},
                "unknown option \"--bogus\" with --export-mjcf"},
           Case{{"--export-urdf=b.urdf", "--robot="}, "--robot needs a value"},
       }) {
    SCOPED_TRACE(c.said);
    const ProgramRun run = Start(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "sim-marlu: " + c.said + " (see sim-marlu --help)\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder.File("a.xml"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder.File("b.urdf"))));
  }
}

TEST_F(PhysicsCommand, WithoutPhysicsTheCheckIsAsBefore) {
  folder.Write(
      "calm.txt",
      "@30A80B80C80D80E80F80G80H80I80J80K80L80M80N80O80P80Q80R80S80T80U80V80W80X80,+00!00\r\n");
  const ProgramRun run = Start({"--check", "calm.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Without `--physics`, no physics timing appears and the frame count is reported as usual.
  EXPECT_EQ(run.out.find("steps"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("47 frames"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace marlu
