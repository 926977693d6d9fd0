// SPDX-License-Identifier: GPL-3.0-or-later
// The link end to end: a controlling program on the other end of a real pseudo-terminal drives the
// window's robot through the port list, the pump, Motion and the frame loop.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "support/link_peers.h"
#include "support/on_gui.h"
#include "support/pose_lines.h"
#include "support/program_folder.h"
#include "support/pty_pair.h"
#include "support/wait_until.h"

namespace marlu {
namespace {

using testing::Ask;
using testing::kReply;
using testing::WaitStanding;

// The window with a link open on COM3; `peer` runs on its own thread as the controlling program
// and may ask for the link to be ended (and started again) through the flags.
class LinkPtyTest : public ::testing::Test {
 protected:
  testing::StartedWindow w;
  Form1& f = *w.form;
  testing::PtyPair pty;
  std::atomic<int> endRequests{0};
  std::atomic<int> opens{0};
  std::atomic<bool> peerDone{false};

  // Opening purges what waits, so the peer starts talking only once the port is open.
  void WaitOpens(int n) {
    EXPECT_TRUE(testing::WaitUntil([&] { return opens >= n; }, 5000)) << "open " << n;
  }

  void SetUp() override {
    ASSERT_TRUE(w.loaded);
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(pty.LinkAs(w.folder.Path(), 3));
  }

  // Runs links on COM3 until the peer is done; each end request ends the current link, and a
  // new one is started while the peer goes on.
  void Run(std::function<void()> peer) {
    std::thread t([&] {
      WaitOpens(1);
      peer();
      peerDone = true;
    });
    QTimer poll;
    int handled = 0;
    bool wasOpen = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      bool open = f.Port().IsComOpen();
      if (open && !wasOpen) ++opens;
      wasOpen = open;
      if (peerDone || endRequests > handled) {
        handled = endRequests;
        if (!f.ComBtn->isHidden()) f.ComBtn->click();
        wasOpen = false;  // a new link may open before the next look
      }
    });
    poll.start(5);
    while (!peerDone) {
      f.Com->setCurrentIndex(2);
      emit f.Com->activated(2);  // "COM3"; the link starts from the event loop
      // The link runs in here until it is ended; then it is chosen again unless the peer is done.
      if (QTest::qWaitFor([&] { return peerDone.load(); }, testing::kLookAgainMs)) break;
    }
    t.join();
    QCoreApplication::processEvents();
  }
};

TEST_F(LinkPtyTest, FramingAndRepliesEndToEnd) {
  std::vector<std::string> r;
  Run([&] {
    r.push_back(Ask(pty, "\n"));  // 0: a lone line feed is a status query
    r.push_back(Ask(pty, testing::UniformPoseLine("01", 0x40) + "\r\n"));  // 1: executed
    r.push_back(WaitStanding(pty));                                        // 2
    r.push_back(Ask(pty, "@01\n"));    // 3: three characters: only answered
    r.push_back(Ask(pty, "@01\r\n"));  // 4: four: accepted, every channel to 0
    r.push_back(WaitStanding(pty));    // 5
    pty.Write("\n\n");                 // 6: two lines in one write
    r.push_back(pty.Read(2 * kReply, 5000));
    pty.Write("@01A");                // half a line: no reply
    r.push_back(pty.Read(1, 300));    // 7: nothing
    r.push_back(Ask(pty, "7F\r\n"));  // 8: the joined line
    r.push_back(WaitStanding(pty));   // 9
  });
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(r[0], testing::UniformPoseLine("01", 0x80).substr(3) + "#808080\r\n");
  EXPECT_EQ(r[1].substr(0, 6), "a80b80") << "accepted: busy, positions from before";
  EXPECT_EQ(r[2].substr(0, 6), "A40B40");
  EXPECT_EQ(r[3].substr(0, 3), "A40") << "a status query moves nothing";
  EXPECT_EQ(r[4][0], 'a');
  EXPECT_EQ(r[5].substr(0, 6), "A00B00");
  EXPECT_EQ(r[5].size(), kReply);
  EXPECT_EQ(r[6], r[5] + r[5]) << "two replies, back to back";
  EXPECT_EQ(r[7], "");
  EXPECT_EQ(r[8][0], 'a');
  EXPECT_EQ(r[9].substr(0, 6), "A7fB00");
}

TEST_F(LinkPtyTest, LineDuringAMotionIsAnsweredNotExecuted) {
  std::vector<std::string> r;
  Run([&] {
    r.push_back(Ask(pty, testing::UniformPoseLine("10", 0x20) + "\n"));  // 256 ms
    // Sent at once: the pump takes it 80 ms after the first reply, well inside the motion.
    r.push_back(Ask(pty, testing::UniformPoseLine("01", 0x60) + "\n"));
    r.push_back(WaitStanding(pty));
  });
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1][0], 'a');
  EXPECT_EQ(r[2].substr(0, 6), "A20B20");
}

TEST_F(LinkPtyTest, LineDuringAFramesWaitIsAnsweredBeforeTheFrameIsShown) {
  // A display of 4 frames a second: each frame of the motion waits some 250 ms for its slot, long
  // enough for the 80 ms after an answer to pass within one wait.
  f.Engine().Pacer().SetIntervalMs(250);
  ASSERT_TRUE(f.Engine().Pacer().Wait());
  struct Answer {
    std::uint64_t framesAtQuery;
    std::uint64_t framesAtReply;
    std::string reply;
  };
  std::vector<Answer> answers;
  std::string accepted;
  // As a frame of the motion starts waiting for its slot, its picture drawn but not yet shown,
  // the controlling program asks for the status. By the end of the wait the reply must be back.
  // The window's thread is in here, so nothing could answer later than that.
  const FramePacer::WaitFn windowsWait = f.Engine().Pacer().Wait();
  f.Engine().Pacer().SetWait([&](std::uint32_t untilMs) {
    if (!w.toolkit.RunTimerEnabled()) {
      windowsWait(untilMs);
      return;
    }
    if (accepted.empty()) accepted = pty.Read(kReply, 1000);
    Answer a;
    a.framesAtQuery = f.Motions().DrawCount;
    pty.Write("\n");
    windowsWait(untilMs);
    a.framesAtReply = f.Motions().DrawCount;
    a.reply = pty.Read(kReply, 1000);
    answers.push_back(a);
  });
  QTimer::singleShot(0, &f, [&] {
    pty.Write(testing::UniformPoseLine("20", 0x30) + "\r\n");  // 512 ms
  });
  // The link ends once the motion has run.
  QTimer end;
  QObject::connect(&end, &QTimer::timeout, &f, [&] {
    if (!accepted.empty() && !w.toolkit.RunTimerEnabled()) f.ComBtn->click();
  });
  end.start(5);
  f.Link().Com_Click("COM3");
  ASSERT_EQ(accepted.size(), kReply);
  EXPECT_EQ(accepted[0], 'a');
  ASSERT_GE(answers.size(), 1u);
  for (const Answer& a : answers) {
    EXPECT_EQ(a.framesAtReply, a.framesAtQuery) << "answered before the frame was shown";
    ASSERT_EQ(a.reply.size(), kReply);
    EXPECT_EQ(a.reply[0], 'a') << "the robot was moving";
  }
  EXPECT_EQ(f.Robot().table.CurrentPos[1], 0x30);
}

TEST_F(LinkPtyTest, HalfLineSurvivesTheEndOfTheLink) {
  std::string reply;
  Run([&] {
    pty.Write("@01A");
    // Taken by the port: the pump holds it as the unfinished line.
    EXPECT_TRUE(testing::WaitUntil(
        [&] { return testing::OnGui(&f, [&] { return f.Link().RecvBuf == "@01A"; }); }, 5000));
    endRequests = 1;  // the user ends the link and chooses the port again
    WaitOpens(2);
    pty.Write("11\n");
    pty.Read(kReply, 5000);
    reply = WaitStanding(pty);
  });
  EXPECT_EQ(reply.substr(0, 6), "A11B00");
}

TEST_F(LinkPtyTest, EndButtonClosesThePortAndShowsTheList) {
  Run([&] { Ask(pty, "\n"); });
  EXPECT_FALSE(f.Port().IsComOpen());
  EXPECT_FALSE(f.Com->isHidden());
  EXPECT_TRUE(f.ComBtn->isHidden());
}

TEST_F(LinkPtyTest, MissingPortAndChoiceDuringAMotion) {
  ASSERT_TRUE(testing::PlaceLink(w.folder.Path(), "COM7", w.folder.File("no-such-device")));
  f.Link().Com_Click("COM7");  // a link to a device that is not there
  EXPECT_FALSE(f.Port().IsComOpen());
  EXPECT_FALSE(f.Com->isHidden());
  EXPECT_TRUE(w.toolkit.messages.empty());

  std::string line = "@10A00";
  f.Motion(line, 0);
  f.Link().Com_Click("COM3");
  EXPECT_FALSE(f.Port().IsComOpen()) << "ignored while a motion runs";
  f.Motion(line, 1);
}

}  // namespace
}  // namespace marlu
