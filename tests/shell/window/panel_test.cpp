// SPDX-License-Identifier: GPL-3.0-or-later
// The panel at work: view buttons, the manual channel control and saving the pose, through the
// real controls of the window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <utility>

#include "render/view_controls.h"
#include "shell/window/form1.h"
#include "support/deadline.h"
#include "support/on_gui.h"
#include "support/pose_lines.h"
#include "support/program_folder.h"
#include "support/pty_pair.h"
#include "support/shown_window.h"

namespace marlu {
namespace {

class PanelTest : public ::testing::Test {
 protected:
  testing::StartedWindow w;
  Form1& f = *w.form;
  Sys3D& s = f.Engine();

  void SetUp() override {
    ASSERT_TRUE(w.loaded);
    // Hundreds of clicks in a row: each picture is shown at once instead of one per display frame
    // (the display's pace has tests of its own).
    s.Pacer().SetIntervalMs(0);
  }

  void Click(int button, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::mouseClick(f.Btn[button], Qt::LeftButton);
  }
  void Select(int index) {
    f.Combo1->setCurrentIndex(index);
    emit f.Combo1->activated(index);
  }
  std::uint64_t Frames() const { return f.Motions().DrawCount; }
};

TEST_F(PanelTest, UpDownFollowTheTurn) {
  struct Case {
    float turn, tilt;
    int button;
    float expected;
  } cases[] = {
      {0, 270, 0, 260},    // up from the start view
      {0, 270, 1, 280},    // down
      {180, 270, 0, 280},  // turned round: up raises the tilt
      {0, 0, 0, 350},      // -10 wraps once
      {0, 355, 1, 5},      // 365 wraps once
  };
  for (const Case& c : cases) {
    s.ViewTurn = c.turn;
    s.ViewTilt = c.tilt;
    std::uint64_t frames = Frames();
    Click(c.button);
    EXPECT_FLOAT_EQ(s.ViewTilt, c.expected) << c.turn << " " << c.tilt << " " << c.button;
    EXPECT_EQ(Frames(), frames + 1) << "every click redraws once";
  }
}

TEST_F(PanelTest, TurnWrapsOnceAndResetKeepsZoom) {
  Click(3);
  EXPECT_EQ(s.ViewTurn, 350.0f);
  Click(4);
  Click(2, 36);
  EXPECT_EQ(s.ViewTurn, 360.0f) << "360 stays 360";
  Click(2);
  EXPECT_EQ(s.ViewTurn, 10.0f);
  Click(7);
  Click(0);
  Click(4);
  EXPECT_EQ(s.ViewTurn, 0.0f);
  EXPECT_EQ(s.ViewTilt, 270.0f);
  EXPECT_EQ(s.Zoom, static_cast<float>(0.3f * 1.25));
}

TEST_F(PanelTest, ZoomStepsAndBounds) {
  Click(7);
  EXPECT_EQ(s.Zoom, static_cast<float>(0.3f * 1.25));
  Click(6);
  Click(5);
  EXPECT_EQ(s.Zoom, static_cast<float>(0.3f / 1.25));
  EXPECT_FLOAT_EQ(s.Zoom, 0.24f);
  Click(7, 450);
  EXPECT_EQ(s.Zoom, kZoomMax) << "held at a finite size";
  Click(6);
  EXPECT_EQ(s.Zoom, 0.3f);
  Click(5, 450);
  EXPECT_EQ(s.Zoom, kZoomMin) << "never stuck at 0";
  Click(7);
  EXPECT_GT(s.Zoom, kZoomMin);
}

TEST_F(PanelTest, LightButtonTogglesAndRedraws) {
  QImage before = f.Surface().Image().copy();
  std::uint64_t frames = Frames();
  QTest::mouseClick(f.RayModeSW, Qt::LeftButton);
  EXPECT_FALSE(s.LightFollowsView);
  EXPECT_EQ(Frames(), frames + 1);
  EXPECT_NE(f.Surface().Image(), before) << "the shading changes";
  QTest::mouseClick(f.RayModeSW, Qt::LeftButton);
  EXPECT_TRUE(s.LightFollowsView);
  EXPECT_EQ(Frames(), frames + 2);
  EXPECT_EQ(f.Surface().Image(), before);
}

TEST_F(PanelTest, ScrollBarMovesTheSelectedChannel) {
  Select(4);
  EXPECT_EQ(f.HScroll1->value(), f.Robot().table.CurrentPos[5]);
  std::uint64_t frames = Frames();
  f.HScroll1->setValue(200);
  EXPECT_EQ(f.Robot().table.CurrentPos[5], 200);
  EXPECT_EQ(Frames(), frames + 1);
  EXPECT_NE(f.Motions().StatusReply().find("Ec8"), std::string::npos);
  EXPECT_EQ(f.Robot().table.TargetPos[5], 0x80) << "no motion, no target";
  EXPECT_FALSE(w.toolkit.RunTimerEnabled());
}

TEST_F(PanelTest, SelectingAChannelAtTheSameValueDoesNotRedraw) {
  Select(4);
  f.HScroll1->setValue(200);
  f.Robot().table.CurrentPos[6] = 200;
  std::uint64_t frames = Frames();
  Select(5);
  EXPECT_EQ(Frames(), frames);
  Select(0);
  EXPECT_EQ(f.HScroll1->value(), 0x80);
  EXPECT_EQ(Frames(), frames + 1);
}

TEST_F(PanelTest, SelectingAChannelOutsideTheRangeDoesNotMoveIt) {
  f.Robot().table.CurrentPos[3] = 300;
  std::uint64_t frames = Frames();
  Select(2);
  EXPECT_EQ(f.HScroll1->value(), 255);
  EXPECT_EQ(f.Robot().table.CurrentPos[3], 300);
  EXPECT_EQ(Frames(), frames);
  f.HScroll1->setValue(100);  // the user moves it: now it is written
  EXPECT_EQ(f.Robot().table.CurrentPos[3], 100);
}

TEST_F(PanelTest, TypedTextSelectsNoChannel) {
  QTest::keyClicks(f.Combo1->lineEdit(), "abc");
  EXPECT_EQ(f.Combo1ListIndex(), -1);
  ChannelTable before = f.Robot().table;
  std::uint64_t frames = Frames();
  f.HScroll1->setValue(17);
  EXPECT_EQ(Frames(), frames + 1);
  for (int n = 1; n <= 24; ++n) EXPECT_EQ(f.Robot().table.CurrentPos[n], before.CurrentPos[n]);
}

TEST_F(PanelTest, ChangeDuringAMotionLastsOneFrame) {
  Select(0);
  std::string line = "@10A00";  // 256 ms of drawing to 0
  std::vector<int> seen;
  std::uint64_t changedAt = 0;
  // Looks at the motion between its frames (the frame loop processes events there).
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    std::uint64_t frames = Frames();
    if (seen.empty() && w.toolkit.RunTimerEnabled() && f.Robot().table.CurrentPos[1] < 0x80) {
      f.HScroll1->setValue(250);  // the user moves channel 1 mid-motion; this redraws once
      seen.push_back(f.Robot().table.CurrentPos[1]);
      changedAt = Frames();
    } else if (seen.size() == 1 && frames >= changedAt + 1) {
      seen.push_back(f.Robot().table.CurrentPos[1]);  // the next frame has been computed
    }
  });
  watch.start(0);
  f.Motion(line, 1);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], 250);
  EXPECT_LT(seen[1], 0x80) << "recomputed by the next frame";
  EXPECT_EQ(f.Robot().table.CurrentPos[1], 0);
}

TEST_F(PanelTest, SaveWritesThePoseNextToTheProgram) {
  f.FileN->setText("pose-a");
  QTest::mouseClick(f.SaveP, Qt::LeftButton);
  const std::string expected = testing::PoseFileRow(0x80);
  EXPECT_EQ(w.folder.Read("pose-a.txt"), expected);
  EXPECT_EQ(expected.size(), 84u);
  EXPECT_TRUE(w.toolkit.messages.empty());

  f.FileN->setText("a?b");
  QTest::mouseClick(f.SaveP, Qt::LeftButton);
  ASSERT_EQ(w.toolkit.messages.size(), 1u);
  EXPECT_EQ(w.toolkit.messages[0],
            "ファイルが保存できませんでした。\nファイル名に使えない文字「?」が含まれています。");
}

// The channel's scroll bar follows its channel through a motion, whether the link or the player
// moves it; following moves nothing: no change handler runs, no line is taken, and the replies
// are those of the robot alone.
class ChannelFollowTest : public testing::ShownWindowTest {};

TEST_F(ChannelFollowTest, TheScrollBarFollowsItsChannelThroughAMotionWithoutMovingAnything) {
  constexpr int kTo = 0x20;
  // 1024 ms: dozens of frames, whatever the machine's pace.
  const std::string line = testing::UniformPoseLine("40", kTo);
  w.folder.Write("down.txt", line + ",+00!00\r\n");
  struct Case {
    const char* what;
    bool byLink;
  } cases[] = {{"a pose line on the link", true}, {"a motion file played", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.Combo1->setCurrentIndex(4);
    emit f.Combo1->activated(4);
    // The robot at home again.
    std::string home = testing::UniformPoseLine("01", 0x80);
    f.Motion(home, 1);
    ASSERT_EQ(f.HScroll1->value(), w.Pos(5));
    const int from = w.Pos(5);
    ChannelTable expected = f.Robot().table;
    for (int n = 1; n <= kChannels; ++n) {
      expected.CurrentPos[n] = c.byLink ? kTo : expected.ServoFromLogical(n, kTo);
    }
    const int to = expected.CurrentPos[5];
    ASSERT_GT(from, to);
    std::string busyReply = f.Motions().StatusReply(true);
    std::string standingReply;
    for (int n = 1; n <= kChannels; ++n) {
      standingReply.push_back(ChannelLetter(n));
      AppendHex2(standingReply, expected.CurrentPos[n], false);
    }
    standingReply += "#808080\r\n";

    int accepted = 0;
    const int listener = f.Motions().AddAcceptedListener([&](const std::string&) { ++accepted; });
    QSignalSpy changes(f.HScroll1, &QScrollBar::valueChanged);
    testing::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(pty.LinkAs(w.folder.Path(), 3));
    std::string firstReply, lastReply;
    int between = -1;
    bool allWellFormed = true;
    testing::ServeLink(f, [&] {
      if (c.byLink) {
        pty.Write(line + "\n");
        firstReply = pty.Read(testing::kReply, 5000);
      } else {
        testing::OnGui(&f, [&] { f.Player().RunBtn_OLEDragDrop(0, {w.folder.File("down.txt")}); });
        // Clicked from the event loop: the playback runs there while this side looks on.
        QMetaObject::invokeMethod(f.RunBtn[0], &QPushButton::click, Qt::QueuedConnection);
      }
      const testing::Deadline deadline(10000);
      bool started = false;
      while (between < 0 && !deadline.Passed()) {
        const auto [moving, bar] = testing::OnGui(
            &f, [&] { return std::pair(w.toolkit.RunTimerEnabled(), f.HScroll1->value()); });
        if (moving && bar < from && bar > to) between = bar;
        if (started && !moving) break;  // over without the bar seen on its way
        started = started || moving;
      }
      while (!deadline.Passed()) {
        pty.Write("\n");
        lastReply = pty.Read(testing::kReply, 5000);
        allWellFormed = allWellFormed && testing::WellFormed(lastReply);
        if (testing::IsStanding(lastReply)) break;
      }
    });
    f.Motions().RemoveAcceptedListener(listener);
    EXPECT_GT(between, to) << "seen between start and end while the robot moved";
    EXPECT_LT(between, from);
    EXPECT_EQ(f.HScroll1->value(), to);
    EXPECT_EQ(changes.count(), 0) << "shown only: the bar's own handler never ran";
    EXPECT_EQ(accepted, 1) << "the one motion, and nothing else";
    if (c.byLink) {
      EXPECT_EQ(firstReply, busyReply);
    }
    EXPECT_TRUE(allWellFormed);
    EXPECT_EQ(lastReply, standingReply);
    for (int n = 1; n <= kChannels; ++n) {
      EXPECT_EQ(w.Pos(n), expected.CurrentPos[n]) << ChannelLetter(n);
    }
  }
}

}  // namespace
}  // namespace marlu
