// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing area's checkable entries that the window remembers across runs, each with its key:
// 物理 (F6) and 姿勢チェック (F3). Off at first, toggled by the key, and read back by the next
// window from the (test's own) settings.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTest>

#include "shell/window/form1.h"
#include "support/case_names.h"
#include "support/program_folder.h"
#include "support/shown_window.h"

namespace marlu {
namespace {

struct ToggleCase {
  const char* name;
  QAction* Form1::*act;
  Qt::Key key;
  const char* text;
  // What the figure is drawn with while the entry is on.
  FigureOverlay* (*overlay)(Form1& f);
  // Built without MuJoCo there is no physics to switch on.
  bool needsPhysics;
  // Checks of the entry's own: at first, and once it is on.
  void (*atFirst)(Form1& f);
  void (*whenOn)(Form1& f);
};

const ToggleCase kToggles[] = {
    {"Physics", &Form1::PhysicsAct, Qt::Key_F6, "物理",
     [](Form1& f) -> FigureOverlay* { return &f.Physics(); }, true,
     [](Form1& f) {
       // 起こす comes with it, usable only while the physics runs.
       EXPECT_TRUE(f.DrawingMenu->actions().contains(f.StandUpAct));
       EXPECT_EQ(f.StandUpAct->text(), QString::fromUtf8("起こす"));
       EXPECT_FALSE(f.StandUpAct->isEnabled());
     },
     [](Form1& f) { EXPECT_TRUE(f.StandUpAct->isEnabled()); }},
    {"PostureCheck", &Form1::PostureAct, Qt::Key_F3, "姿勢チェック",
     [](Form1& f) -> FigureOverlay* { return &f.Overlay(); }, false, nullptr, nullptr},
};

class RememberedToggleTest : public testing::ShownWindowTest,
                             public ::testing::WithParamInterface<ToggleCase> {
 protected:
  // Every window of the suite starts with the entry off, as a user's first run does.
  void TearDown() override {
    QAction* act = f.*GetParam().act;
    if (act && act->isChecked()) act->trigger();
  }
};

TEST_P(RememberedToggleTest, OffAtFirstTheKeyTogglesAndTheChoiceIsRemembered) {
  const ToggleCase& c = GetParam();
  if (c.needsPhysics && !PhysicsView::Available()) {
    GTEST_SKIP() << "physics is not available: built without MuJoCo";
  }
  QAction* act = f.*c.act;
  ASSERT_NE(act, nullptr);
  EXPECT_TRUE(f.DrawingMenu->actions().contains(act));
  EXPECT_EQ(act->text(), QString::fromUtf8(c.text));
  EXPECT_TRUE(act->isCheckable());
  EXPECT_FALSE(act->isChecked());
  EXPECT_EQ(f.Motions().overlay, nullptr);
  if (c.atFirst) c.atFirst(f);

  QTest::keyClick(&f, c.key);
  EXPECT_TRUE(act->isChecked());
  EXPECT_EQ(f.Motions().overlay, c.overlay(f));
  if (c.whenOn) c.whenOn(f);
  {
    testing::StartedWindow next;
    ASSERT_TRUE(next.loaded);
    EXPECT_TRUE(((*next.form).*c.act)->isChecked()) << "remembered across runs";
    EXPECT_EQ(next.form->Motions().overlay, c.overlay(*next.form));
  }
  QTest::keyClick(&f, c.key);
  EXPECT_FALSE(act->isChecked());
  EXPECT_EQ(f.Motions().overlay, nullptr);
  {
    testing::StartedWindow next;
    ASSERT_TRUE(next.loaded);
    EXPECT_FALSE(((*next.form).*c.act)->isChecked());
    EXPECT_EQ(next.form->Motions().overlay, nullptr);
  }
  // In the suite's own configuration folder, never the user's.
  const QString file = QSettings(QSettings::IniFormat, QSettings::UserScope,
                                 QStringLiteral("sim-marlu"), QStringLiteral("sim-marlu"))
                           .fileName();
  EXPECT_TRUE(file.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + '/')) << file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Drawing, RememberedToggleTest, ::testing::ValuesIn(kToggles),
                         testing::CaseName{});

}  // namespace
}  // namespace marlu
