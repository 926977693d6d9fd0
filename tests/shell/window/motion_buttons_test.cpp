// SPDX-License-Identifier: GPL-3.0-or-later
// Motion files through the window: drops on the motion buttons and on the window, the buttons'
// clicks, and a saved pose played back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "common/numtext.h"
#include "motions/motion_file.h"
#include "support/drop_files.h"
#include "support/pose_lines.h"
#include "support/program_folder.h"

namespace marlu {
namespace {

class MotionButtonsTest : public ::testing::Test {
 protected:
  testing::StartedWindow w;
  Form1& f = *w.form;

  void SetUp() override { ASSERT_TRUE(w.loaded); }

  void Drop(QWidget* target, const std::vector<std::string>& names) {
    testing::DropFiles(target, w.folder, names);
    // The drop is handled once the drag has finished, from the event loop: posted as this mark is
    // after it, so by the time the mark has been seen the drop has been handled to its end.
    bool marked = false;
    QTimer::singleShot(0, [&marked] { marked = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return marked; }, 5000));
  }
};

TEST_F(MotionButtonsTest, DropRegistersAndClickPlays) {
  w.folder.Write("walk.txt", testing::UniformPoseLine("02", 0x40, ",+01!00\r\n") +
                                 testing::UniformPoseLine("02", 0x50, ",+00!00\r\n"));
  std::uint64_t frames = f.Motions().DrawCount;
  Drop(f.RunBtn[0], {"walk.txt"});
  EXPECT_EQ(f.Player().MotionFile()[0], w.folder.File("walk.txt"));
  EXPECT_EQ(f.Motions().DrawCount, frames) << "one dropped file only registers";
  EXPECT_EQ(f.RunBtn[0]->text(), QString::fromUtf8("動作１"));
  QTest::mouseClick(f.RunBtn[0], Qt::LeftButton);
  EXPECT_EQ(w.Pos(1), 0x50);
  EXPECT_EQ(w.Pos(24), 0x50);
  EXPECT_FALSE(w.toolkit.RunTimerEnabled());
  EXPECT_TRUE(w.toolkit.messages.empty());
}

TEST_F(MotionButtonsTest, EmptyButtonShowsTheMessage) {
  QTest::mouseClick(f.RunBtn[1], Qt::LeftButton);
  ASSERT_EQ(w.toolkit.messages.size(), 1u);
  EXPECT_EQ(w.toolkit.messages[0], "ボタンにモーションファイルをドロップしてください。");
}

TEST_F(MotionButtonsTest, WindowDropPlaysAtOnceAndRegistersNowhere) {
  w.folder.Write("a.txt", testing::UniformPoseLine("01", 0x30, ",+00!00\r\n"));
  w.folder.Write("b.txt", testing::UniformPoseLine("01", 0x31, ",+00!00\r\n"));
  Drop(&f, {"a.txt", "b.txt"});
  EXPECT_EQ(w.Pos(3), 0x31) << "both played, in the order of the drag";
  EXPECT_TRUE(f.Player().MotionFile()[0].empty());
  EXPECT_TRUE(f.Player().MotionFile()[1].empty());
}

TEST_F(MotionButtonsTest, SeveralFilesOnAButtonPlayInTurn) {
  w.folder.Write("a.txt", testing::UniformPoseLine("01", 0x30, ",+00!00\r\n"));
  w.folder.Write("b.txt", testing::UniformPoseLine("01", 0x31, ",+00!00\r\n"));
  Drop(f.RunBtn[1], {"b.txt", "a.txt"});
  EXPECT_EQ(w.Pos(3), 0x30);
  EXPECT_EQ(f.Player().MotionFile()[1], w.folder.File("a.txt"));
}

TEST_F(MotionButtonsTest, FullWidthCharactersInAShiftJisFileShiftNoField) {
  // As written on Japanese Windows: "Ａ" (0x82 0x60) stands for channel 1's letter, a half-width
  // "ｱ" (0xB1, one byte there) for channel 2's; every channel goes to its own number.
  std::string line =
      "@01\x82\x60"
      "01\xB1"
      "02";
  for (int n = 3; n <= kChannels; ++n) {
    line.push_back(ChannelLetter(n));
    AppendHex2(line, n, true);
  }
  w.folder.Write("sjis.txt", line + ",+00!00\r\n");
  Drop(&f, {"sjis.txt"});
  for (int n = 1; n <= kChannels; ++n) EXPECT_EQ(w.Pos(n), n) << n;
}

TEST_F(MotionButtonsTest, SavedPosePlaysBackToTheSamePose) {
  f.Combo1->setCurrentIndex(6);
  emit f.Combo1->activated(6);
  f.HScroll1->setValue(0x2A);  // channel 7 moved by hand
  f.FileN->setText("saved");
  QTest::mouseClick(f.SaveP, Qt::LeftButton);
  ChannelTable saved = f.Robot().table;
  std::string elsewhere = "@01A10B10C10D10E10F10G10";
  f.Motion(elsewhere, 1);
  ASSERT_EQ(w.Pos(7), 0x10);

  Drop(f.RunBtn[1], {"saved.txt"});
  QTest::mouseClick(f.RunBtn[1], Qt::LeftButton);
  for (int n = 1; n <= 24; ++n) EXPECT_EQ(w.Pos(n), saved.CurrentPos[n]) << n;
  // "@30": 48 units of 16 ms.
  EXPECT_EQ(f.Motions().PoseLine.substr(0, 3), "@30");
  EXPECT_EQ(f.Motions().PoseLine.substr(21, 3), "G2A");
}

}  // namespace
}  // namespace marlu
