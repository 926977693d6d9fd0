// SPDX-License-Identifier: GPL-3.0-or-later
// Files dropped and ports chosen while a motion runs are ignored, also when the motion has ended by
// the time their handlers run: the user acts during the motion's last frame, from inside the frame
// loop's event processing, through the real window. The same acts made while the robot stands
// are carried out, which shows the acts themselves reach the window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "support/drop_files.h"
#include "support/pose_lines.h"
#include "support/program_folder.h"
#include "support/pty_pair.h"

namespace marlu {
namespace {

class ActsDuringMotionTest : public ::testing::Test {
 protected:
  testing::StartedWindow w;
  Form1& f = *w.form;

  void SetUp() override { ASSERT_TRUE(w.loaded); }

  // Files dragged from a file manager and dropped on `target`; the handler runs later.
  void Drop(QWidget* target, const std::string& name) {
    testing::DropFiles(target, w.folder, {name});
  }

  // Runs a motion of every channel from 0x80 to 0; `act` runs once, inside the event processing
  // of the motion's last frame: the positions have reached their targets, the robot is still
  // busy. Then lets every handler the act queued run.
  void ActInLastFrame(const std::function<void()>& act) {
    bool acted = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (acted || !w.toolkit.RunTimerEnabled() || f.Robot().table.CurrentPos[1] != 0) return;
      acted = true;
      act();
    });
    watch.start(0);
    // 16 ms for a way of 128: no frame before the last one reaches the targets.
    std::string line = testing::UniformPoseLine("01", 0);
    f.Motion(line, 1);
    watch.stop();
    ASSERT_TRUE(acted) << "the last frame processed no events";
    ASSERT_FALSE(w.toolkit.RunTimerEnabled());
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
};

TEST_F(ActsDuringMotionTest, DropOnAMotionButtonIsIgnored) {
  w.folder.Write("a.txt", testing::UniformPoseLine("01", 0x33, ",+00!00\r\n"));
  ActInLastFrame([&] { Drop(f.RunBtn[0], "a.txt"); });
  EXPECT_TRUE(f.Player().MotionFile()[0].empty()) << "registered";

  Drop(f.RunBtn[0], "a.txt");
  QCoreApplication::processEvents();
  EXPECT_EQ(f.Player().MotionFile()[0], w.folder.File("a.txt"));
}

TEST_F(ActsDuringMotionTest, DropOnTheWindowIsIgnored) {
  w.folder.Write("b.txt", testing::UniformPoseLine("01", 0x33, ",+00!00\r\n"));
  ActInLastFrame([&] { Drop(&f, "b.txt"); });
  EXPECT_TRUE(f.Player().MotionFile()[2].empty());
  EXPECT_EQ(w.Pos(1), 0) << "played";
  EXPECT_EQ(w.Pos(24), 0) << "played";

  Drop(&f, "b.txt");
  QCoreApplication::processEvents();
  EXPECT_EQ(w.Pos(1), 0x33);
  EXPECT_EQ(w.Pos(24), 0x33);
}

TEST_F(ActsDuringMotionTest, PortChoiceIsIgnored) {
  testing::PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  ASSERT_TRUE(pty.LinkAs(w.folder.Path(), 1));
  // A link that opens is noted and ended at once, so the test goes on either way.
  int opened = 0;
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (!f.Port().IsComOpen()) return;
    ++opened;
    f.ComBtn->click();
  });
  guard.start(0);
  // The arrow key on the closed list chooses its next entry, "COM1".
  auto chooseFirstPort = [&] {
    f.Com->setCurrentIndex(-1);
    QTest::keyClick(f.Com, Qt::Key_Down);
  };

  ActInLastFrame(chooseFirstPort);
  EXPECT_EQ(opened, 0);
  EXPECT_FALSE(f.Port().IsComOpen());
  EXPECT_FALSE(f.Com->isHidden());

  chooseFirstPort();
  QCoreApplication::processEvents();
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(f.Com->isHidden()) << "shown again when the link ended";
}

}  // namespace
}  // namespace marlu
