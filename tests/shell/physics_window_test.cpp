// SPDX-License-Identifier: GPL-3.0-or-later
// 物理 in the real window: its entry in the drawing area's menu and F6, remembered in the (test's
// own) settings; a pose that topples the robot drawn toppled, and 起こす standing it up again; and
// with 物理 off, every pixel as without it.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTest>

#include "shell/form1.h"
#include "support/deadline.h"
#include "support/pose_lines.h"
#include "support/shown_window.h"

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
    const testing::Deadline deadline(ms);
    while (!done() && !deadline.Passed()) QTest::qWait(deadline.Cap(20));
    return done();
  }
};

TEST_F(PhysicsWindowTest, OffAtFirstF6TogglesAndTheChoiceIsRemembered) {
  ASSERT_NE(f.PhysicsAct, nullptr);
  EXPECT_TRUE(f.DrawingMenu->actions().contains(f.PhysicsAct));
  EXPECT_TRUE(f.DrawingMenu->actions().contains(f.StandUpAct));
  EXPECT_EQ(f.PhysicsAct->text(), QString::fromUtf8("物理"));
  EXPECT_EQ(f.StandUpAct->text(), QString::fromUtf8("起こす"));
  EXPECT_TRUE(f.PhysicsAct->isCheckable());
  EXPECT_FALSE(f.PhysicsAct->isChecked());
  EXPECT_FALSE(f.StandUpAct->isEnabled());
  EXPECT_EQ(f.Motions().overlay, nullptr);

  QTest::keyClick(&f, Qt::Key_F6);
  EXPECT_TRUE(f.PhysicsAct->isChecked());
  EXPECT_TRUE(f.StandUpAct->isEnabled());
  EXPECT_EQ(f.Motions().overlay, &f.Physics());
  {
    testing::StartedWindow next;
    ASSERT_TRUE(next.loaded);
    EXPECT_TRUE(next.form->PhysicsAct->isChecked()) << "remembered across runs";
    EXPECT_EQ(next.form->Motions().overlay, &next.form->Physics());
  }
  QTest::keyClick(&f, Qt::Key_F6);
  EXPECT_FALSE(f.PhysicsAct->isChecked());
  EXPECT_EQ(f.Motions().overlay, nullptr);
  {
    testing::StartedWindow next;
    ASSERT_TRUE(next.loaded);
    EXPECT_FALSE(next.form->PhysicsAct->isChecked());
    EXPECT_EQ(next.form->Motions().overlay, nullptr);
  }
}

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

}  // namespace
}  // namespace marlu
