// SPDX-License-Identifier: GPL-3.0-or-later
// 物理 in the real window (its entry and F6 are in remembered_toggles_test.cpp): a pose that
// topples the robot drawn toppled, and 起こす standing it up again; and with 物理 off, every pixel
// as without it.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "shell/monitor/link_monitor.h"
#include "shell/monitor/traffic_model.h"
#include "shell/window/form1.h"
#include "support/on_gui.h"
#include "support/pose_lines.h"
#include "support/pty_pair.h"
#include "support/shown_window.h"
#include "support/wait_until.h"

namespace marlu {
namespace {

class PhysicsWindowTest : public testing::ShownWindowTest {
 protected:
  void SetUp() override {
    testing::ShownWindowTest::SetUp();
    if (!PhysicsView::Available()) GTEST_SKIP() << "physics is not available: built without MuJoCo";
  }
  // Every window of the suite starts with 物理 off, as a user's first run does.
  void TearDown() override {
    if (f.PhysicsAct->isChecked()) f.PhysicsAct->trigger();
  }
  QImage Picture() { return f.Surface().Image().copy(); }
  // Lets the window's own timer run the simulation until `done` or the deadline.
  template <typename Done>
  bool RunUntil(Done done, int ms = 10000) {
    return QTest::qWaitFor(done, ms);
  }
};

TEST_F(PhysicsWindowTest, ToppledPoseFallsAndStandUpRightsItOffLeavesNoTrace) {
  f.DrawObj();
  const QImage standing = Picture();

  f.PhysicsAct->trigger();
  EXPECT_LT(f.Physics().WaistTiltDeg(), 1);
  // Both lower knees turned far: the body leans out past the toes.
  std::string lean = testing::UniformPoseLine("10", 0x80);
  lean.replace(3 * 4 + 1, 2, "BC");
  lean.replace(3 * 14 + 1, 2, "44");
  f.Motion(lean, 1);
  const QImage kinematic = [&] {
    f.PhysicsAct->trigger();
    const QImage image = Picture();
    f.PhysicsAct->trigger();
    return image;
  }();
  // Switched on again it starts from where the figure stands, and falls from there.
  ASSERT_TRUE(RunUntil([&] { return f.Physics().WaistTiltDeg() > 45; }))
      << f.Physics().WaistTiltDeg();
  EXPECT_NE(Picture(), kinematic) << "drawn where the simulation has it";
  // The drawn figure where the simulation has it, lying: the waist's turn and place are carried
  // into the drawing exactly; the limbs follow with their joints rounded to the figure's units of
  // position, a few units off at the far ends of the chains.
  const FigureBoxes drawn = f.Physics().DrawnBoxes(f.Robot());
  const FigureBoxes simulated = f.Physics().SimulatedNow();
  double waist = 0, limbs = 0;
  for (int b = 0; b < kFigureBoxes; ++b) {
    for (int k = 0; k < 8; ++k) {
      const Point3D d = drawn[b][k];
      const Point3D s = simulated[b][k];
      const double off = std::hypot(double{d.X} - s.X, double{d.Y} - s.Y, double{d.Z} - s.Z);
      (b == 0 ? waist : limbs) = std::max(b == 0 ? waist : limbs, off);
    }
  }
  EXPECT_LT(waist, 0.5);
  EXPECT_LT(limbs, 25);

  // Lying where it fell, the robot goes home; 起こす stands it up in that pose.
  std::string home = testing::UniformPoseLine("01", 0x80);
  f.Motion(home, 1);
  EXPECT_GT(f.Physics().WaistTiltDeg(), 45);
  f.StandUpAct->trigger();
  EXPECT_LT(f.Physics().WaistTiltDeg(), 1) << "stood up at its current pose";

  f.PhysicsAct->trigger();
  f.DrawObj();
  EXPECT_EQ(Picture(), standing) << "every pixel as without 物理";
}

// The controlling program on a real pseudo-terminal plays the same session with 物理 off and on,
// including a pose that topples the simulated robot: every reply once each motion has ended is
// the same byte for byte (the board reports the commanded positions, not the simulated ones).
TEST_F(PhysicsWindowTest, RepliesAreTheSameWithAndWithoutPhysics) {
  std::string lean = testing::UniformPoseLine("08", 0x80);
  lean.replace(3 * 4 + 1, 2, "BC");
  lean.replace(3 * 14 + 1, 2, "44");
  std::string arm = testing::UniformPoseLine("04", 0x80);
  arm.replace(3 * 7 + 1, 2, "A0");
  const std::vector<std::string> session = {arm, lean, testing::UniformPoseLine("08", 0x80)};
  auto play = [&](bool physics) {
    testing::PtyPair pty;
    std::vector<std::string> replies;
    if (!pty.Ok() || !pty.LinkAs(w.folder.Path(), 3)) return replies;
    testing::ServeLink(f, [&] {
      for (const std::string& line : session) {
        if (!pty.Write(line + "\r\n")) return;
        replies.push_back(pty.Read(testing::kReply, 5000).substr(0, 1));
        std::string last;
        for (int i = 0; i < 400 && !testing::IsStanding(last); ++i) {
          if (!pty.Write("\n")) return;
          last = pty.Read(testing::kReply, 5000);
        }
        replies.push_back(last);
        // Under gravity the lean topples the robot while the link goes on.
        if (physics && line == lean) {
          EXPECT_TRUE(testing::WaitUntil(
              [&] { return testing::OnGui(&f, [&] { return f.Physics().WaistTiltDeg() > 45; }); },
              10000))
              << "the robot topples";
        }
      }
    });
    return replies;
  };
  const std::vector<std::string> off = play(false);
  ASSERT_EQ(off.size(), 2 * session.size());
  f.PhysicsAct->trigger();
  f.Monitor_Open();
  const std::vector<std::string> on = play(true);
  EXPECT_EQ(on, off);
  for (std::size_t i = 1; i < off.size(); i += 2) EXPECT_TRUE(testing::IsStanding(off[i])) << i;

  // What the simulation found is in the monitor, as the posture checks' findings are.
  QCoreApplication::processEvents();
  LinkMonitor& m = *f.Monitor();
  m.Refresh();
  TrafficModel& model = m.Traffic();
  bool fall = false;
  for (int r = 0; r < model.rowCount(); ++r) {
    if (model.Record(r).kind != LinkRecord::Kind::Finding) continue;
    const std::string text =
        model.data(model.index(r, TrafficModel::kLine), Qt::DisplayRole).toString().toStdString();
    fall = fall || text.find("転倒") != std::string::npos;
  }
  EXPECT_TRUE(fall);
}

}  // namespace
}  // namespace marlu
