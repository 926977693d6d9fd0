// SPDX-License-Identifier: GPL-3.0-or-later
// The posture checks in the real window (姿勢チェック's entry and F3 are in
// remembered_toggles_test.cpp): the overlay's picture; and the findings of a pose line that comes
// over a real pseudo-terminal, in the link monitor's list.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QTest>

#include "shell/monitor/link_monitor.h"
#include "shell/window/form1.h"
#include "shell/window/user_settings.h"
#include "support/pose_lines.h"
#include "support/program_folder.h"
#include "support/pty_pair.h"
#include "support/shown_window.h"

namespace marlu {
namespace {

using testing::ArmIntoWaist;
using testing::kReply;

// Pure red as the overlay paints a colliding box: the figure's own colours always have as much
// green as red.
int RedPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c(image.pixel(x, y));
      if (c.red() > 60 && c.green() == 0 && c.blue() == 0) ++n;
    }
  }
  return n;
}

class PostureCheckTest : public testing::ShownWindowTest {
 protected:
  // Every window of the suite starts with the overlay off, as a user's first run does.
  void TearDown() override { WriteUserSetting(kPostureCheckKey, false); }

  QImage Picture() { return f.Surface().Image().copy(); }
};

TEST_F(PostureCheckTest, OverlayPaintsTheCollidingArmRedAndOffLeavesNoTrace) {
  std::string pose = ArmIntoWaist("01");
  f.Motion(pose, 1);
  ASSERT_EQ(f.Robot().table.CurrentPos[7], 0xD8);
  // The view from above and the side, so the floor's outline shows too.
  f.Engine().ViewTilt = 300;
  f.Engine().ViewTurn = 30;
  f.DrawObj();
  const QImage off = Picture();
  EXPECT_EQ(RedPixels(off), 0);

  f.PostureAct->trigger();
  const QImage on = Picture();
  EXPECT_GT(RedPixels(on), 200) << "the upper arm and the waist it cuts into";
  EXPECT_NE(on, off);

  f.PostureAct->trigger();
  EXPECT_EQ(Picture(), off) << "every pixel as without the overlay";

  // Back home nothing collides: the overlay adds its floor marks but no red box.
  f.PostureAct->trigger();
  std::string home = testing::UniformPoseLine("01", 0x80);
  f.Motion(home, 1);
  const QImage standing = Picture();
  EXPECT_EQ(RedPixels(standing), 0);
}

// A robot.toml beside DEF.INI that cannot be used is named with its line and column; the window
// starts all the same and checks with the defaults. A good one is taken.
TEST(PostureCheckStart, RobotDescriptionBesideDefIni) {
  struct Case {
    const char* toml;
    const char* message;  // empty: none
    double warningMargin;
  } cases[] = {
      {"[balance]\nwarning_margin = 35\n", "", 35},
      {"[balance]\nwarning_margin = 35\nno_such_key = 1\n", "robot.toml:3:1", 20},
      {"[balance\n", "robot.toml:1:", 20},
  };
  for (const Case& c : cases) {
    testing::ProgramFolder folder;
    folder.Write("DEF.INI", testing::SampleDefIni());
    folder.Write("robot.toml", c.toml);
    testing::RecordingToolkit toolkit;
    Form1 f(toolkit, folder.Path());
    ASSERT_TRUE(f.Form_Load()) << c.toml;
    ASSERT_NE(f.Posture(), nullptr);
    EXPECT_EQ(f.Posture()->Description().warningMargin, c.warningMargin) << c.toml;
    if (*c.message == '\0') {
      EXPECT_TRUE(toolkit.messages.empty()) << c.toml;
      continue;
    }
    ASSERT_EQ(toolkit.messages.size(), 1u) << c.toml;
    EXPECT_NE(toolkit.messages[0].find(c.message), std::string::npos) << toolkit.messages[0];
  }
}

// The controlling program on a real pseudo-terminal sends a pose line whose motion drives the arm
// into the waist: the monitor lists what the checks found after the line's reply, in colour.
TEST_F(PostureCheckTest, MonitorShowsTheFindingsOfAPoseLine) {
  testing::PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  ASSERT_TRUE(pty.LinkAs(w.folder.Path(), 3));
  f.Monitor_Open();
  LinkMonitor& m = *f.Monitor();
  const std::string pose = ArmIntoWaist("08") + "\r\n";
  std::string reply;
  std::string last;
  testing::ServeLink(f, [&] {
    if (!pty.Write(pose)) return;
    reply = pty.Read(kReply, 5000);
    for (int i = 0; i < 200 && !testing::IsStanding(last); ++i) {
      if (!pty.Write("\n")) break;
      last = pty.Read(kReply, 5000);
    }
  });
  ASSERT_TRUE(testing::IsMoving(reply)) << reply;
  ASSERT_TRUE(testing::IsStanding(last)) << last;
  // The checks run on a thread of their own; their findings come through the event loop.
  f.Review().WaitForChecks();
  QCoreApplication::processEvents();
  m.Refresh();

  TrafficModel& model = m.Traffic();
  auto cell = [&](int row, int column) {
    return model.data(model.index(row, column), Qt::DisplayRole).toString().toStdString();
  };
  int accepted = -1;
  for (int r = 0; r < model.rowCount() && accepted < 0; ++r) {
    if (cell(r, TrafficModel::kDirection) == "受信" && model.Record(r).fate == LineFate::Accepted) {
      accepted = r;
    }
  }
  ASSERT_GE(accepted, 0);
  ASSERT_EQ(cell(accepted + 1, TrafficModel::kDirection), "送信");
  int findings = 0;
  bool collision = false;
  for (int r = accepted + 2; r < model.rowCount(); ++r) {
    if (model.Record(r).kind != LinkRecord::Kind::Finding) continue;
    ++findings;
    EXPECT_EQ(cell(r, TrafficModel::kDirection), "姿勢");
    collision = collision || cell(r, TrafficModel::kLine).find("干渉") != std::string::npos;
    // It stands out from the traffic.
    EXPECT_TRUE(model.data(model.index(r, TrafficModel::kLine), Qt::BackgroundRole).isValid());
  }
  EXPECT_GT(findings, 0);
  EXPECT_TRUE(collision);
  EXPECT_FALSE(
      model.data(model.index(accepted, TrafficModel::kLine), Qt::BackgroundRole).isValid());
}

}  // namespace
}  // namespace marlu
