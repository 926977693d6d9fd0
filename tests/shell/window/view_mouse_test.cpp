// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse on the drawing area, through the real window: drags turn and tilt the view, the wheel
// zooms as the buttons do, a double click returns to the start view, and redraws are coalesced.
#include "shell/window/view_mouse.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <vector>

#include "render/view_controls.h"
#include "shell/window/form1.h"
#include "support/pose_lines.h"
#include "support/program_folder.h"

namespace marlu {
namespace {

TEST(WrapAngle, AnyDistanceLandsWithinTheRange) {
  struct Case {
    double in;
    float out;
  } cases[] = {
      {0, 0},     {360, 360}, {370, 10},   {720, 360},  {725, 5},       {1000, 280},
      {-10, 350}, {-360, 0},  {-370, 350}, {-725, 355}, {359.5, 359.5}, {1e9, 280},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(WrapAngle(c.in), c.out) << c.in;
}

class ViewMouseTest : public ::testing::Test {
 protected:
  testing::StartedWindow w;
  Form1& f = *w.form;
  Sys3D& s = f.Engine();
  // A spot on the drawing area, well away from the panel.
  const QPoint from{150, 200};

  void SetUp() override {
    ASSERT_TRUE(w.loaded);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  }

  void Drag(QPoint to, int steps = 1, QWidget* on = nullptr, QPoint start = QPoint()) {
    QWidget* target = on ? on : &f;
    QPoint p0 = start.isNull() ? from : start;
    QTest::mousePress(target, Qt::LeftButton, {}, p0);
    for (int i = 1; i <= steps; ++i) {
      QTest::mouseMove(target, p0 + (to - p0) * i / steps);
    }
    QTest::mouseRelease(target, Qt::LeftButton, {}, to);
  }

  // The wheel turned over `at` in the window. A wheel over the panel's controls reaches the
  // window the same way when they pass it on.
  void Wheel(int eighths, QPoint at = QPoint()) {
    if (at.isNull()) at = from;
    QWheelEvent ev(at, f.mapToGlobal(at), QPoint(), QPoint(0, eighths), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&f, &ev);
  }

  // Lets the pending redraw happen; no time is measured.
  void SettleRedraw() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Mouse().RedrawPending(); }));
  }

  // The world point that lies `depth` in front of the view's centre: the near side of the figure.
  Point3D NearPoint(double depth) const {
    const double t = s.ViewTilt * kRadians;
    const double u = s.ViewTurn * kRadians;
    // The view turn and tilt undone, in reverse order.
    const double vx = 0, vy = 0, vz = -depth;
    const double x1 = vx * std::cos(u) + vz * std::sin(u);
    const double z1 = -vx * std::sin(u) + vz * std::cos(u);
    const double y = vy * std::cos(t) + z1 * std::sin(t);
    const double z = -vy * std::sin(t) + z1 * std::cos(t);
    return Point3D{static_cast<float>(x1), static_cast<float>(y), static_cast<float>(z)};
  }
  ScreenPoint OnScreen(Point3D p) const {
    float depth = 0;
    return s.ProjectPoint(p, depth);
  }
};

TEST_F(ViewMouseTest, DragsSetTheAngles) {
  struct Case {
    float turn, tilt;
    QPoint by;  // screen pixels, y down
    float expectTurn, expectTilt;
  } cases[] = {
      {0, 270, {40, 0}, 20, 270},    // right: the near side turns right
      {0, 270, {0, -40}, 0, 290},    // up: the near side tilts up
      {0, 270, {0, 40}, 0, 250},     // down
      {0, 270, {30, -20}, 15, 280},  // both at once
      {90, 270, {0, -40}, 90, 290},  // side on: full steps, not cos(90) of them
      {90, 270, {-40, 0}, 70, 270},
      {180, 270, {0, -40}, 180, 250},  // turned round: the tilt runs the other way
      {180, 270, {-40, 0}, 160, 270},
      {350, 355, {40, -40}, 10, 15},  // both wrap
      {10, 5, {-60, 40}, 340, 345},   // both wrap below 0
      {0, 270, {720, 0}, 360, 270},   // 360 stays 360
      {0, 270, {2000, 0}, 280, 270},  // one move far beyond a whole turn
  };
  for (const Case& c : cases) {
    s.ViewTurn = c.turn;
    s.ViewTilt = c.tilt;
    Drag(from + c.by);
    EXPECT_FLOAT_EQ(s.ViewTurn, c.expectTurn) << c.turn << " by " << c.by.x() << "," << c.by.y();
    EXPECT_FLOAT_EQ(s.ViewTilt, c.expectTilt) << c.turn << " by " << c.by.x() << "," << c.by.y();
  }
}

TEST_F(ViewMouseTest, StepsOfADragAddUp) {
  Drag(from + QPoint(37, -23), 7);
  EXPECT_FLOAT_EQ(s.ViewTurn, 18.5f);
  EXPECT_FLOAT_EQ(s.ViewTilt, 281.5f);
}

TEST_F(ViewMouseTest, TheNearSideFollowsTheHandAtEveryTurn) {
  // Checked through the engine's own projection, not the rule: wherever the tilt can move the
  // near side, dragging up moves it up and dragging right moves it right.
  for (float turn : {0.0f, 30.0f, 60.0f, 120.0f, 180.0f, 240.0f, 300.0f, 350.0f}) {
    for (float tilt : {270.0f, 300.0f, 200.0f}) {
      s.ViewTurn = turn;
      s.ViewTilt = tilt;
      Point3D near = NearPoint(300);
      ScreenPoint before = OnScreen(near);
      Drag(from + QPoint(0, -10));
      ScreenPoint afterUp = OnScreen(near);
      EXPECT_LT(afterUp.Y, before.Y) << "turn " << turn << " tilt " << tilt;

      s.ViewTurn = turn;
      s.ViewTilt = tilt;
      Drag(from + QPoint(10, 0));
      EXPECT_GT(OnScreen(near).X, before.X) << "turn " << turn << " tilt " << tilt;
    }
  }
}

TEST_F(ViewMouseTest, OnlyTheDrawingAreaAndTheLeftButton) {
  const bool solid = f.Surface().FillSolid();
  // A drag that starts on the panel's free surface is the panel's click, and turns nothing.
  Drag(QPoint(85, 380), 3, f.CtrlBox, QPoint(85, 300));
  EXPECT_EQ(s.ViewTurn, 0.0f);
  EXPECT_EQ(s.ViewTilt, 270.0f);
  EXPECT_NE(f.Surface().FillSolid(), solid) << "the panel's click still counts";
  // Pressed where the panel lies, as seen by the window.
  Drag(f.CtrlBox->geometry().center() + QPoint(60, 0), 2, &f, f.CtrlBox->geometry().center());
  EXPECT_EQ(s.ViewTurn, 0.0f);
  // The right button.
  QTest::mousePress(&f, Qt::RightButton, {}, from);
  QTest::mouseMove(&f, from + QPoint(50, 50));
  QTest::mouseRelease(&f, Qt::RightButton, {}, from + QPoint(50, 50));
  EXPECT_EQ(s.ViewTurn, 0.0f);
  EXPECT_EQ(s.ViewTilt, 270.0f);
  // A button's own click keeps working.
  QTest::mouseClick(f.Btn[2], Qt::LeftButton);
  EXPECT_EQ(s.ViewTurn, 10.0f);
}

TEST_F(ViewMouseTest, WheelNotchesEqualButtonClicks) {
  struct Case {
    std::vector<int> eighths;
    std::vector<int> buttons;  // the same change by "＋" (7) and "－" (5)
  } cases[] = {
      {{120}, {7}},
      {{120, 120, 120}, {7, 7, 7}},
      {{360}, {7, 7, 7}},
      {{40, 40, 40}, {7}},  // a high-resolution wheel's partial notches
      {{60}, {}},
      {{90, 90}, {7}},
      {{-120}, {5}},
      {{-40, -80, -119}, {5}},
      {{120, -120}, {7, 5}},
  };
  for (const Case& c : cases) {
    QTest::mouseClick(f.Btn[6], Qt::LeftButton);  // "１"
    for (int e : c.eighths) Wheel(e);
    const float byWheel = s.Zoom;
    QTest::mouseClick(f.Btn[6], Qt::LeftButton);
    for (int b : c.buttons) QTest::mouseClick(f.Btn[b], Qt::LeftButton);
    EXPECT_EQ(byWheel, s.Zoom) << c.eighths.size() << " events, first " << c.eighths[0];
    // Partial notches left over must not carry into the next case.
    int rest = 0;
    for (int e : c.eighths) rest += e;
    Wheel(-(rest % kWheelNotch));
  }
}

TEST_F(ViewMouseTest, WheelKeepsTheZoomBoundsAndLeavesThePanelAlone) {
  for (int i = 0; i < 500; ++i) Wheel(120);
  EXPECT_EQ(s.Zoom, kZoomMax);
  for (int i = 0; i < 1000; ++i) Wheel(-120);
  EXPECT_EQ(s.Zoom, kZoomMin);
  QTest::mouseClick(f.Btn[6], Qt::LeftButton);
  // Over the panel: a button passes the wheel up to the window, which leaves it.
  Wheel(120, f.CtrlBox->geometry().topLeft() + f.Btn[7]->geometry().center());
  Wheel(120, f.CtrlBox->geometry().center());
  EXPECT_EQ(s.Zoom, 0.3f);
}

TEST_F(ViewMouseTest, DoubleClickReturnsToTheStartView) {
  s.ViewTurn = 123;
  s.ViewTilt = 45;
  s.Zoom = 1.5f;
  std::uint64_t frames = f.Motions().DrawCount;
  QTest::mouseDClick(&f, Qt::LeftButton, {}, from);
  QTest::mouseRelease(&f, Qt::LeftButton, {}, from);
  EXPECT_EQ(s.ViewTurn, 0.0f);
  EXPECT_EQ(s.ViewTilt, 270.0f);
  EXPECT_EQ(s.Zoom, 1.5f) << "the zoom stays, as with \"０\"";
  SettleRedraw();
  EXPECT_EQ(f.Motions().DrawCount, frames + 1);

  // Not on the panel, whether the panel or the window gets the event.
  s.ViewTurn = 123;
  QTest::mouseDClick(f.CtrlBox, Qt::LeftButton, {}, QPoint(85, 300));
  QTest::mouseRelease(f.CtrlBox, Qt::LeftButton, {}, QPoint(85, 300));
  QPoint panel = f.CtrlBox->geometry().center();
  QTest::mouseDClick(&f, Qt::LeftButton, {}, panel);
  QTest::mouseRelease(&f, Qt::LeftButton, {}, panel);
  EXPECT_EQ(s.ViewTurn, 123.0f);
}

TEST_F(ViewMouseTest, ManyMovesMakeOneRedraw) {
  SettleRedraw();
  const std::uint64_t frames = f.Motions().DrawCount;
  const int redraws = f.Mouse().Redraws();
  QTest::mousePress(&f, Qt::LeftButton, {}, from);
  for (int i = 1; i <= 30; ++i) QTest::mouseMove(&f, from + QPoint(i, 0));
  Wheel(120);
  Wheel(120);
  EXPECT_FLOAT_EQ(s.ViewTurn, 15.0f) << "the view changes with every move";
  EXPECT_EQ(f.Motions().DrawCount, frames) << "the redraw waits for the event loop";
  EXPECT_TRUE(f.Mouse().RedrawPending());
  SettleRedraw();
  EXPECT_EQ(f.Motions().DrawCount, frames + 1);
  EXPECT_EQ(f.Mouse().Redraws(), redraws + 1);
  QTest::mouseRelease(&f, Qt::LeftButton, {}, from + QPoint(30, 0));

  // The redraw goes the buttons' way: the picture is what a button's redraw gives.
  QImage byMouse = f.Surface().Image().copy();
  f.Form_Resize();
  EXPECT_EQ(f.Surface().Image(), byMouse);
}

TEST_F(ViewMouseTest, DuringAMotionItsOwnFramesShowTheView) {
  const int redraws = f.Mouse().Redraws();
  std::string line = testing::UniformPoseLine("08", 0x60);  // 128 ms
  f.Motion(line, 0);
  ASSERT_TRUE(w.toolkit.RunTimerEnabled());
  Drag(from + QPoint(60, -30), 5);
  EXPECT_TRUE(f.Mouse().RedrawPending());
  std::string query;
  f.Motion(query, 1);  // waits for the motion's end
  EXPECT_FALSE(f.Mouse().RedrawPending());
  EXPECT_EQ(f.Mouse().Redraws(), redraws) << "no frame of ours between the motion's frames";
  // The motion's last frame already shows the dragged view.
  QImage last = f.Surface().Image().copy();
  f.DrawObj();
  EXPECT_EQ(f.Surface().Image(), last);
  EXPECT_FLOAT_EQ(s.ViewTurn, 30.0f);
}

TEST_F(ViewMouseTest, RedrawsKeepAFrameApart) {
  // With a frame far longer than the test, the burst after a redraw stays pending.
  f.Mouse().SetFrameInterval(std::chrono::hours(1));
  Drag(from + QPoint(10, 0));
  SettleRedraw();
  const int redraws = f.Mouse().Redraws();
  Drag(from + QPoint(10, 0));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(f.Mouse().RedrawPending());
  EXPECT_EQ(f.Mouse().Redraws(), redraws);
  f.Mouse().SetFrameInterval(ViewMouse::kDefaultFrame);
}

}  // namespace
}  // namespace marlu
