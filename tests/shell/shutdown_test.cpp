// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the window while a nested loop runs: the frame loop of a motion, Motion's wait, a
// playback that would never end by itself, the open link, and all of them inside each other. Each
// must unwind back to its caller, leave RunTimer off and, for the link, release the port. How long
// the unwinding took is printed, not checked.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "common/numtext.h"
#include "support/pose_lines.h"
#include "support/program_folder.h"
#include "support/pty_pair.h"
#include "support/shown_window.h"

namespace marlu {
namespace {

using Clock = std::chrono::steady_clock;

using testing::EndlessMotionFile;

class ShutdownTest : public ::testing::Test {
 protected:
  testing::StartedWindow w;
  Form1& f = *w.form;

  // What the close found running.
  bool closed = false;
  bool busyAtClose = false;
  std::uint64_t drawsAtClose = 0;
  Clock::time_point closedAt;

  void SetUp() override { ASSERT_TRUE(w.loaded); }

  // The user closes the window as soon as `ready` holds; the close arrives through the event loop,
  // inside whatever loop is running then.
  void CloseWhen(std::function<bool()> ready) {
    QObject::connect(&closer_, &QTimer::timeout, &f, [this, ready] {
      if (closed || !ready()) return;
      closer_.stop();
      closed = true;
      busyAtClose = w.toolkit.RunTimerEnabled();
      drawsAtClose = f.Motions().DrawCount;
      closedAt = Clock::now();
      f.close();
    });
    closer_.start(5);
  }

  // Called once the nested call has returned to the test.
  void Returned(const char* what) {
    ASSERT_TRUE(closed);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - closedAt).count();
    std::printf("[ close    ] %s: %.2f ms from close() to return\n", what, ms);
    EXPECT_TRUE(w.toolkit.ShutdownRequested());
    EXPECT_FALSE(w.toolkit.RunTimerEnabled());
  }

  std::string WriteMotionFile(const std::string& name, const std::string& text) {
    w.folder.Write(name, text);
    return w.folder.File(name);
  }

 private:
  QTimer closer_;
};

TEST_F(ShutdownTest, DuringTheFrameLoopOfAMotion) {
  std::string line = testing::UniformPoseLine("FF", 0x10);  // 4080 ms of drawing
  f.Motion(line, 0);
  ASSERT_TRUE(w.toolkit.RunTimerEnabled());
  const std::uint64_t drawsBefore = f.Motions().DrawCount;
  CloseWhen([&] { return f.Motions().DrawCount > drawsBefore + 2; });
  // RunTimer's next tick runs the whole motion inside this event processing.
  while (w.toolkit.RunTimerEnabled()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  Returned("frame loop of a motion");
  EXPECT_TRUE(busyAtClose);
  EXPECT_EQ(f.Motions().DrawCount, drawsAtClose) << "no frame after the close";
  const int pos = f.Robot().table.CurrentPos[1];
  EXPECT_GT(pos, 0x10) << "cut short on its way down from 0x80";
  EXPECT_LE(pos, 0x80);
}

TEST_F(ShutdownTest, DuringMotionsWait) {
  std::string line = testing::UniformPoseLine("FF", 0x10);
  const std::uint64_t drawsBefore = f.Motions().DrawCount;
  CloseWhen([&] { return f.Motions().DrawCount > drawsBefore + 2; });
  const std::string reply = f.Motion(line, 1);
  Returned("Motion's wait");
  EXPECT_TRUE(busyAtClose);
  ASSERT_EQ(reply.size(), 81u);
  EXPECT_EQ(reply[0], 'A') << "the robot stands: the reply is upper case";
  EXPECT_NE(reply.substr(1, 2), "10") << "and it never reached the target";
}

TEST_F(ShutdownTest, DuringAnEndlessPlayback) {
  const std::string path = WriteMotionFile("loop.txt", EndlessMotionFile());
  f.Player().RunBtn_OLEDragDrop(0, {path});  // one file: registered, not played
  ASSERT_EQ(f.Player().MotionFile()[0], path);
  // The backward step has been taken once the repeat count (1) has run out.
  CloseWhen([&] { return f.Player().StopFlag(); });
  f.Player().RunBtn_Click(0);
  Returned("endless playback");
  EXPECT_TRUE(busyAtClose) << "the next row was running";
}

TEST_F(ShutdownTest, DuringAWindowDropTheRemainingFilesArePlayedNoMore) {
  const std::string loop = WriteMotionFile("loop.txt", EndlessMotionFile());
  const std::string next =
      WriteMotionFile("next.txt", testing::UniformPoseLine("02", 0x33) + ",+00!00\r\n");
  CloseWhen([&] { return f.Player().StopFlag(); });
  f.Player().Form_OLEDragDrop({loop, next});
  Returned("window drop of two files");
  EXPECT_TRUE(busyAtClose);
  EXPECT_NE(f.Motions().PoseLine.substr(3, 3), "A33") << "the second file never started";
}

TEST_F(ShutdownTest, WhileTheLinkIsOpenThePortIsReleased) {
  testing::PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  ASSERT_TRUE(pty.LinkAs(w.folder.Path(), 3));
  CloseWhen([&] { return f.Port().IsComOpen(); });
  f.Link().Com_Click("COM3");
  Returned("open link");
  testing::ExpectComReleased(w);
}

TEST_F(ShutdownTest, WithAPlaybackInsideTheOpenLink) {
  testing::PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  ASSERT_TRUE(pty.LinkAs(w.folder.Path(), 3));
  const std::string path = WriteMotionFile("loop.txt", EndlessMotionFile());
  f.Player().RunBtn_OLEDragDrop(1, {path});
  // Once the link runs, the user presses the motion button: the playback nests inside the link
  // loop, the motions' frame loops inside the playback.
  QTimer starter;
  QObject::connect(&starter, &QTimer::timeout, &f, [&] {
    if (!f.Port().IsComOpen()) return;
    starter.stop();
    QTimer::singleShot(0, &f, [this] { f.RunBtn[1]->click(); });
  });
  starter.start(5);
  CloseWhen([&] { return f.Player().StopFlag(); });
  f.Link().Com_Click("COM3");
  Returned("playback inside the open link");
  EXPECT_TRUE(busyAtClose);
  testing::ExpectComReleased(w);
}

}  // namespace
}  // namespace marlu
