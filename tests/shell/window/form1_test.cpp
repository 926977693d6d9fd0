// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/window/form1.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolTip>
#include <utility>

#include "common/numtext.h"
#include "render/view_controls.h"
#include "support/program_folder.h"
#include "support/shown_window.h"

namespace marlu {
namespace {

using testing::StartedWindow;

TEST(PanelLayout, OuterSizeGivesCentreAndPanel) {
  struct Case {
    int w, h;
    PanelLayout expected;
  } cases[] = {
      {730, 605, {365, 302, 631, 158}},  // half of 605 goes to the even neighbour
      {731, 605, {366, 302, 632, 158}},  // half of 731 too
      {98, 446, {49, 223, -1, -1}},      // too small: the panel goes partly outside
  };
  for (const Case& c : cases) {
    PanelLayout l = LayoutForOuterSize(c.w, c.h);
    EXPECT_EQ(l.centerX, c.expected.centerX) << c.w;
    EXPECT_EQ(l.centerY, c.expected.centerY) << c.h;
    EXPECT_EQ(l.panelLeft, c.expected.panelLeft) << c.w;
    EXPECT_EQ(l.panelTop, c.expected.panelTop) << c.h;
  }
}

TEST(Form1Startup, EngineListsAndFirstChannel) {
  std::string ini = testing::SampleDefIni();
  // Channel 1 at home 0x60 with trim 3.
  ini.replace(ini.find("0,A,80,0"), 8, "0,A,60,3");
  StartedWindow w(ini);
  ASSERT_TRUE(w.loaded);
  Form1& f = *w.form;
  Sys3D& s = f.Engine();
  EXPECT_TRUE(s.Sys3DStarted);
  EXPECT_EQ(s.ViewDistance, 10000.0f);
  EXPECT_EQ(s.Zoom, 0.3f);
  EXPECT_EQ(s.Ambient, 0.05f);
  EXPECT_TRUE(s.LightFollowsView);
  EXPECT_EQ(s.ViewTilt, 270.0f);
  EXPECT_EQ(s.ViewTurn, 0.0f);
  EXPECT_EQ(s.LightDir.X, -5.0f);
  EXPECT_EQ(s.LightDir.Y, -1.0f);
  EXPECT_EQ(s.LightDir.Z, 5.0f);

  ASSERT_EQ(f.Com->count(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(f.Com->itemText(i), QString("COM%1").arg(i + 1));
  EXPECT_EQ(f.Com->currentText(), QString::fromUtf8("COM選択"));
  EXPECT_TRUE(f.ComBtn->isHidden());

  ASSERT_EQ(f.Combo1->count(), 24);
  EXPECT_EQ(f.Combo1->itemText(20), QString::fromUtf8("腰"));
  EXPECT_EQ(f.Combo1ListIndex(), 0);
  EXPECT_EQ(f.Robot().table.CurrentPos[1], 0x63);
  EXPECT_EQ(f.HScroll1->value(), 0x63);
  EXPECT_FALSE(w.toolkit.RunTimerEnabled());
  EXPECT_GE(f.Motions().DrawCount, 1u) << "drawn before the window is shown";
  EXPECT_EQ(f.Motions().PoseLine.substr(0, 6), "@01A63");
  EXPECT_TRUE(w.toolkit.messages.empty());
}

TEST(Form1Startup, MissingDefIniEndsBeforeTheWindowShows) {
  StartedWindow w("", false);
  EXPECT_FALSE(w.loaded);
  EXPECT_TRUE(w.toolkit.ended);
  ASSERT_EQ(w.toolkit.messages.size(), 1u);
  EXPECT_NE(w.toolkit.messages[0].find("DEF.INI"), std::string::npos);
  EXPECT_FALSE(w.form->isVisible());
}

TEST(Form1Startup, NoNamesSelectsNothing) {
  std::string ini = "h\r\nh\r\nh\r\n";
  // Channel 1's neutral position lies past 255 through its trim; no line has a name.
  ini += "0,,FF,100\r\n";
  for (int n = 2; n <= 24; ++n) ini += "0,,80,0\r\n";
  StartedWindow w(ini);
  ASSERT_TRUE(w.loaded);
  Form1& f = *w.form;
  EXPECT_EQ(f.Combo1->count(), 0);
  EXPECT_EQ(f.Combo1ListIndex(), -1);
  // The start-up line carries the low 8 bits of 355, so channel 1 now stands at 99.
  EXPECT_EQ(f.Robot().table.NeutralPos[1], 355);
  EXPECT_EQ(f.Robot().table.CurrentPos[1], 99);
  EXPECT_EQ(f.HScroll1->value(), 99);
  EXPECT_EQ(f.Robot().table.CurrentPos[0], 99) << "with nothing selected no channel is written";
}

using Form1Test = testing::ShownWindowTest;

TEST_F(Form1Test, WindowPicture) {
  QCoreApplication::processEvents();
  QImage img = f.grab().toImage();
  ASSERT_EQ(f.size(), QSize(722, 578));
  const Sys3D& s = f.Engine();
  auto at = [&](int x, int y) { return QColor(img.pixel(x, y)); };
  EXPECT_EQ(at(5, 5), QColor(Qt::black));
  EXPECT_EQ(at(300, 560), QColor(Qt::black));
  // Head block: world z 340..420 around x 0; waist: z 70..200 (zoom 0.3, light from the front).
  QColor head = at(s.CenterX, s.CenterY - static_cast<int>(0.3 * 380));
  EXPECT_GT(head.blue(), 150);
  EXPECT_LT(head.red(), head.blue());
  QColor waist = at(s.CenterX, s.CenterY - static_cast<int>(0.3 * 135));
  EXPECT_GT(waist.red(), 150);
  EXPECT_GT(waist.green(), 150);
  EXPECT_LT(waist.blue(), waist.red());
  // The panel in the bottom-right corner.
  QRect panel = f.CtrlBox->geometry();
  EXPECT_EQ(panel.size(), QSize(89, 417));
  EXPECT_GT(panel.left(), 600);
  EXPECT_GT(panel.top(), 120);
  // Its border and its buttons stand out from the black.
  EXPECT_NE(at(panel.left(), panel.top() + 300), QColor(Qt::black));
  EXPECT_GT(at(panel.left() + 8 + 4, panel.top() + 336 + 4).lightness(), 150);
}

TEST_F(Form1Test, ControlsAtTheirPlaces) {
  struct Case {
    QWidget* w;
    QRect geometry;
    const char* text;
  } cases[] = {
      {f.Btn[0], {32, 32, 25, 25}, "上"},
      {f.Btn[2], {8, 56, 25, 25}, "左"},
      {f.Btn[4], {32, 56, 25, 25}, "０"},
      {f.Btn[3], {56, 56, 25, 25}, "右"},
      {f.Btn[1], {32, 80, 25, 25}, "下"},
      {f.Btn[5], {8, 128, 25, 25}, "－"},
      {f.Btn[6], {32, 128, 25, 25}, "１"},
      {f.Btn[7], {56, 128, 25, 25}, "＋"},
      {f.RayModeSW, {8, 160, 73, 25}, "光源の移動"},
      {f.RunBtn[0], {8, 192, 73, 25}, "動作１"},
      {f.RunBtn[1], {8, 216, 73, 25}, "動作２"},
      {f.StopBtn, {8, 256, 73, 25}, "停止"},
      {f.SaveP, {8, 336, 73, 25}, "保存"},
      {f.ComBtn, {8, 384, 73, 25}, "通信終了"},
      {f.Label1[0], {8, 16, 73, 17}, "回転"},
      {f.Label1[1], {8, 112, 73, 17}, "表示倍率"},
      {f.Label3, {8, 240, 17, 17}, "1"},
      {f.HScroll2, {24, 240, 57, 17}, nullptr},
      {f.Combo1, {8, 288, 73, 21}, nullptr},
      {f.HScroll1, {8, 312, 73, 17}, nullptr},
      {f.FileN, {8, 360, 73, 19}, nullptr},
      {f.Com, {8, 384, 73, 21}, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.w->parentWidget(), f.CtrlBox);
    EXPECT_EQ(c.w->geometry(), c.geometry) << c.w->metaObject()->className();
    if (c.text == nullptr) continue;
    QString text = c.w->property("text").toString();
    EXPECT_EQ(text, QString::fromUtf8(c.text));
    // Every caption has its glyphs in the panel's font.
    QFontMetrics fm(c.w->font());
    for (QChar ch : text) EXPECT_TRUE(fm.inFont(ch)) << text.toStdString();
  }
  EXPECT_EQ(f.FileN->text(), QString::fromUtf8("ポーズ１"));
  EXPECT_EQ(f.RunBtn[1]->toolTip(),
            QString::fromUtf8("ドラッグ＆ドロップにより登録された動作を実行します"));
  EXPECT_EQ(f.Btn[4]->toolTip(), QString::fromUtf8("視点を基準位置の戻します"));
  EXPECT_EQ(f.CtrlBox->title(), QString::fromUtf8("コントローラ"));
  EXPECT_EQ(f.HScroll1->pageStep(), 10);
  EXPECT_EQ(f.HScroll1->maximum(), 255);
  EXPECT_EQ(f.HScroll2->minimum(), 1);
  EXPECT_EQ(f.HScroll2->maximum(), 9);
}

// What a pointer resting on `w` at `pos` shows as its tooltip; empty for none.
QString TipOver(QWidget* w, QPoint pos) {
  QToolTip::hideText();
  // A tip goes a moment after it is told to; the next one must not be confused with it.
  if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 10000)) return "(a tip stays)";
  QHelpEvent hover(QEvent::ToolTip, pos, w->mapToGlobal(pos));
  QApplication::sendEvent(w, &hover);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(Form1Test, ControlsWithoutATipShowNoneNotThePanels) {
  const QString panelTip =
      QString::fromUtf8("ロボットの操作や使用するCOMポートの選択などを行います。");
  struct Case {
    const char* name;
    QWidget* w;
    QPoint pos;  // in `w`; the middle when null
    QString tip;
  } cases[] = {
      {"Label3", f.Label3, {}, ""},
      {"HScroll2", f.HScroll2, {}, ""},
      {"HScroll1", f.HScroll1, {}, ""},
      {"Com", f.Com, {}, ""},
      {"ComLineEdit", f.Com->lineEdit(), {}, ""},
      // Controls with a tip of their own, and the panel's free surface, still show theirs.
      {"Btn0", f.Btn[0], {}, QString::fromUtf8("視点を上方向に動かします")},
      {"Label1", f.Label1[0], {}, QString::fromUtf8("視点＆ロボットの表示角度を変更します")},
      {"Combo1", f.Combo1, {}, QString::fromUtf8("下のスクロールバーで操作する軸を選択します")},
      {"CtrlBox", f.CtrlBox, {85, 300}, panelTip},
  };
  for (const Case& c : cases) {
    QPoint pos = c.pos.isNull() ? c.w->rect().center() : c.pos;
    EXPECT_EQ(TipOver(c.w, pos), c.tip) << c.name;
  }
  // A tip of the panel still up when the pointer comes to rest on such a control goes.
  ASSERT_EQ(TipOver(f.CtrlBox, {85, 300}), panelTip);
  QHelpEvent hover(QEvent::ToolTip, f.HScroll2->rect().center(),
                   f.HScroll2->mapToGlobal(f.HScroll2->rect().center()));
  QApplication::sendEvent(f.HScroll2, &hover);
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 10000));
}

TEST_F(Form1Test, ScrollBarsTakeTheFocusByTabAndByClick) {
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  struct Case {
    const char* name;
    QWidget* before;  // the control that Tab leaves for the scroll bar
    QScrollBar* bar;
  } cases[] = {{"HScroll2", f.RunBtn[1], f.HScroll2}, {"HScroll1", f.Combo1, f.HScroll1}};
  for (const Case& c : cases) {
    c.before->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(c.before->hasFocus()) << c.name;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), c.bar) << c.name;
    f.SaveP->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(c.bar, Qt::LeftButton, {}, c.bar->rect().center());
    EXPECT_TRUE(c.bar->hasFocus()) << c.name;
  }

  // From the keyboard the selected channel moves towards the arrow pressed, by the small and
  // the large step, and to either end.
  struct Key {
    Qt::Key key;
    int to;  // from 100
  } keys[] = {{Qt::Key_Right, 101}, {Qt::Key_Left, 99},      {Qt::Key_Down, 101},
              {Qt::Key_Up, 99},     {Qt::Key_PageDown, 110}, {Qt::Key_PageUp, 90},
              {Qt::Key_End, 255},   {Qt::Key_Home, 0}};
  for (const Key& k : keys) {
    f.HScroll1->setValue(100);
    QTest::keyClick(f.HScroll1, k.key);
    EXPECT_EQ(f.HScroll1->value(), k.to) << k.key;
    EXPECT_EQ(f.Robot().table.CurrentPos[1], k.to) << k.key;
  }
}

// The style's idea of a horizontal scroll bar's groove and thumb.
std::pair<QRect, QRect> GrooveAndThumb(const QScrollBar* bar) {
  QStyleOptionSlider opt;
  opt.initFrom(bar);
  opt.subControls = QStyle::SC_All;
  opt.orientation = Qt::Horizontal;
  opt.state |= QStyle::State_Horizontal;
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.sliderPosition = bar->sliderPosition();
  opt.sliderValue = bar->value();
  opt.singleStep = bar->singleStep();
  opt.pageStep = bar->pageStep();
  QStyle* st = bar->style();
  return {st->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar),
          st->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar)};
}

TEST_F(Form1Test, RepeatScrollBarMovesByOneBesideTheThumb) {
  EXPECT_EQ(f.HScroll2->pageStep(), 1);
  for (int want = 2; want <= 3; ++want) {
    auto [groove, thumb] = GrooveAndThumb(f.HScroll2);
    ASSERT_LT(thumb.right(), groove.right());
    EXPECT_LT(thumb.width(), groove.width() / 2) << "the thumb leaves most of the groove free";
    QPoint beside((thumb.right() + groove.right() + 1) / 2, groove.center().y());
    QTest::mouseClick(f.HScroll2, Qt::LeftButton, {}, beside);
    EXPECT_EQ(f.HScroll2->value(), want);
    EXPECT_EQ(f.Label3->text(), QString::number(want));
  }
}

// "COM選択" fits the field that the COM list's box of 73 x 21 leaves it, in the panel's font, and
// shows from its first character.
TEST_F(Form1Test, ComTextFitsItsField) {
  QLineEdit* edit = f.Com->lineEdit();
  ASSERT_EQ(edit->text(), QString::fromUtf8("COM選択"));
  EXPECT_EQ(f.Com->size(), QSize(73, 21));
  // The panel's font, not the application's.
  EXPECT_EQ(QFontInfo(edit->font()).family(), QFontInfo(f.Combo1->font()).family());
  EXPECT_EQ(edit->font().pointSizeF(), f.Combo1->font().pointSizeF());
  f.grab();  // painting places the text in the field
  // The room QLineEdit gives its text: its contents less its text margins and the 2 pixels it
  // keeps on either side.
  const QMargins m = edit->textMargins();
  const int room = edit->contentsRect().width() - m.left() - m.right() - 4;
  EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), room)
      << "field " << edit->geometry().x() << "+" << edit->width() << ", margins " << m.left() << "/"
      << m.right();
  EXPECT_EQ(edit->cursorPositionAt(QPoint(2, edit->height() / 2)), 0);
}

TEST_F(Form1Test, PanelClickTogglesFillModeButControlsDoNot) {
  ASSERT_TRUE(f.Surface().FillSolid());
  std::uint64_t frames = f.Motions().DrawCount;
  QTest::mouseClick(f.CtrlBox, Qt::LeftButton, {}, QPoint(85, 300));
  EXPECT_FALSE(f.Surface().FillSolid());
  EXPECT_GT(f.Motions().DrawCount, frames);
  QTest::mouseClick(f.Btn[4], Qt::LeftButton);
  QTest::mouseClick(f.Label1[0], Qt::LeftButton);
  QTest::mouseClick(f.Label3, Qt::LeftButton);
  EXPECT_FALSE(f.Surface().FillSolid()) << "clicks on controls, labels included, do not count";
  QTest::mouseClick(f.CtrlBox, Qt::LeftButton, {}, QPoint(85, 300));
  EXPECT_TRUE(f.Surface().FillSolid());
}

TEST_F(Form1Test, PanelClickIsAPressAndAReleaseOnItsFreeSurface) {
  // Points in the panel: two on its free surface, one on a button, one on a label, one outside.
  const QPoint surface(85, 300), otherSurface(4, 200);
  const QPoint button = f.Btn[4]->geometry().center();
  const QPoint label = f.Label1[0]->geometry().center();
  const QPoint outside(-20, 300);
  struct Case {
    const char* name;
    Qt::MouseButton mouse;
    QPoint press, release;
    bool toggles;
  } cases[] = {
      {"SamePlace", Qt::LeftButton, surface, surface, true},
      {"ElsewhereOnTheSurface", Qt::LeftButton, surface, otherSurface, true},
      {"ReleasedOnAButton", Qt::LeftButton, surface, button, false},
      {"ReleasedOnALabel", Qt::LeftButton, surface, label, false},
      {"ReleasedOutside", Qt::LeftButton, surface, outside, false},
      {"PressedOnALabel", Qt::LeftButton, label, surface, false},
      {"RightButton", Qt::RightButton, surface, surface, false},
  };
  for (const Case& c : cases) {
    const bool solid = f.Surface().FillSolid();
    QTest::mousePress(f.CtrlBox, c.mouse, {}, c.press);
    EXPECT_EQ(f.Surface().FillSolid(), solid) << c.name << ": a press alone switches nothing";
    QTest::mouseRelease(f.CtrlBox, c.mouse, {}, c.release);
    EXPECT_EQ(f.Surface().FillSolid(), c.toggles ? !solid : solid) << c.name;
  }
  // A double click, as the window system delivers it, is a click and then a double click,
  // which switches nothing.
  const bool solid = f.Surface().FillSolid();
  QTest::mouseDClick(f.windowHandle(), Qt::LeftButton, {}, f.CtrlBox->mapTo(&f, surface));
  EXPECT_EQ(f.Surface().FillSolid(), !solid);
}

TEST_F(Form1Test, RepeatScrollBarShowsItsValue) {
  f.HScroll2->setValue(9);
  EXPECT_EQ(f.Label3->text(), "9");
  f.HScroll2->setValue(1);
  EXPECT_EQ(f.Label3->text(), "1");
}

TEST_F(Form1Test, PoseLineMovesTheFigure) {
  std::string line = "@08A90B70";
  std::uint64_t frames = f.Motions().DrawCount;
  std::string reply = f.Motion(line, 1);
  EXPECT_EQ(reply.substr(0, 6), "A90B70");
  EXPECT_FALSE(w.toolkit.RunTimerEnabled());
  EXPECT_GT(f.Motions().DrawCount, frames + 1);
}

TEST_F(Form1Test, CloseRequestStopsTheTimerAndSignalsShutdown) {
  std::string line = "@01A90";
  f.Motion(line, 0);
  EXPECT_TRUE(w.toolkit.RunTimerEnabled());
  f.close();
  EXPECT_FALSE(w.toolkit.RunTimerEnabled());
  EXPECT_TRUE(w.toolkit.ShutdownRequested());
  EXPECT_FALSE(f.isVisible());
}

}  // namespace
}  // namespace marlu
