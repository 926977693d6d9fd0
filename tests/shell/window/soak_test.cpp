// SPDX-License-Identifier: GPL-3.0-or-later
// The link under abuse, through a real pseudo-terminal and the real window: random bytes with and
// without line feeds, then valid pose lines that must be answered right; a peer that hangs up and
// comes back on a new cable. The peer runs on its own thread and reaches the window's thread only
// through queued calls, while this thread runs the event loop as the program does.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "common/numtext.h"
#include "link/line_framing.h"
#include "support/link_peers.h"
#include "support/on_gui.h"
#include "support/pose_lines.h"
#include "support/program_folder.h"
#include "support/pty_pair.h"
#include "support/wait_until.h"

namespace marlu {
namespace {

using testing::OnGui;

using testing::Ask;
using testing::kReply;
using testing::WaitStanding;

// A pause where no sign from the window can be waited for; each use says why.
void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The reply of the robot with every channel at `value`, standing or moving.
std::string Reply(int value, bool moving) {
  std::string reply;
  for (int n = 1; n <= kChannels; ++n) {
    reply.push_back(ChannelLetter(n, moving));
    AppendHex2(reply, value, false);
  }
  return reply + "#808080\r\n";
}

class SoakTest : public ::testing::Test {
 protected:
  testing::StartedWindow w;
  Form1& f = *w.form;
  std::unique_ptr<testing::PtyPair> pty = std::make_unique<testing::PtyPair>();

  // Window thread only: the longest RecvBuf seen after any pump call, by drawing or by the link.
  std::size_t maxRecvBuf = 0;
  // Rounds of the link loop, each of which goes to sleep in the event loop.
  std::atomic<long> sleeps{0};

  void SetUp() override {
    ASSERT_TRUE(w.loaded);
    ASSERT_TRUE(pty->Ok());
    ASSERT_TRUE(pty->LinkAs(w.folder.Path(), 3));
    f.Engine().SetPump([this] {
      f.Link().ComPumpFromDrawing();
      Watch();
    });
    // The link loop pumps, then sleeps: this runs right between the two.
    round_ = QObject::connect(QAbstractEventDispatcher::instance(),
                              &QAbstractEventDispatcher::aboutToBlock, [this] {
                                ++sleeps;
                                Watch();
                              });
  }

  void TearDown() override { QObject::disconnect(round_); }

  // Plays the controlling program on a thread of its own while this thread runs the event loop;
  // the link the peer started is ended when it is done.
  void Run(const std::function<void()>& peer) {
    std::atomic<bool> done{false};
    std::thread t([&] {
      peer();
      EndLink();
      done = true;
      QMetaObject::invokeMethod(
          &f, [] {}, Qt::QueuedConnection);
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    t.join();
  }

  // Peer side: the user chooses COM3 once the robot stands; returns once the port is open.
  bool StartLink() {
    const bool chosen = testing::WaitUntil(
        [this] {
          return OnGui(&f, [this] {
            if (w.toolkit.RunTimerEnabled()) return false;
            f.Com->setCurrentIndex(2);
            emit f.Com->activated(2);
            return true;
          });
        },
        60000);
    return chosen &&
           testing::WaitUntil([this] { return OnGui(&f, [this] { return f.Port().IsComOpen(); }); },
                              10000);
  }

  // Peer side: waits until the gap after the last answered line is over, so that what is sent
  // next is read as it comes.
  void WaitLineGapOver() {
    EXPECT_TRUE(testing::WaitUntil(
        [this] {
          return OnGui(&f, [this] {
            return w.toolkit.NowMs() - f.Link().LastLineTime >= ComLink::kLineGapMs;
          });
        },
        10000))
        << "the line gap passes";
  }

  // Peer side: the user presses the end-of-link button.
  void EndLink() {
    OnGui(&f, [this] {
      if (!f.ComBtn->isHidden()) f.ComBtn->click();
    });
  }

  // `total` random bytes, the first half with line feeds strewn in, the second half without.
  // Full speed: chunks of 1 to 4096 bytes right after a reply, while the program does not read.
  // Paced: chunks of 1 to 255 bytes a millisecond apart, most of which the program reads.
  void Junk(std::size_t total, bool paced, std::mt19937& rng) {
    std::atomic<bool> stop{false};
    std::thread reader([&] {
      while (!stop) pty->Read(1 << 20, 20);
    });
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> size(1, paced ? 255 : 4096);
    if (paced) {
      WaitLineGapOver();
    } else {
      pty->Write("\n");
    }
    for (std::size_t sent = 0; sent < total;) {
      const bool lineFeeds = sent < total / 2;
      std::string chunk(std::min(size(rng), total - sent), '\0');
      for (char& c : chunk) {
        int b = byte(rng);
        if (lineFeeds && b % 64 == 0) b = '\n';
        if (!lineFeeds && b == '\n') b = 'n';
        c = static_cast<char>(b);
      }
      if (!pty->Write(chunk)) break;
      sent += chunk.size();
      // Not a wait but the pace of this sender: a chunk a millisecond, whatever the program does.
      if (paced) SleepMs(1);
    }
    stop = true;
    reader.join();
    pty->Drain(300);
  }

 private:
  void Watch() { maxRecvBuf = std::max(maxRecvBuf, f.Link().RecvBuf.size()); }

  QMetaObject::Connection round_;
};

TEST_F(SoakTest, RandomBytesThenValidLinesAreAnsweredRight) {
  std::mt19937 rng(11);
  std::string afterJunk;
  std::size_t longest = 0;
  std::vector<std::string> accepted, ended;
  Run([&] {
    if (!StartLink()) return;
    Junk(128 << 10, false, rng);
    Junk(128 << 10, true, rng);
    // A line that never ends: the program keeps its first 4096 characters. Each piece is waited
    // for until the pump has taken it, so none piles up into an overflow.
    Ask(*pty, "\n");
    const std::string piece(100, 'z');
    for (int i = 0; i < 50; ++i) {
      const std::size_t before = OnGui(&f, [this] { return f.Link().RecvBuf.size(); });
      if (before == kMaxUnfinishedLine) break;
      pty->Write(piece);
      EXPECT_TRUE(testing::WaitUntil(
          [&] { return OnGui(&f, [this] { return f.Link().RecvBuf.size(); }) != before; }, 10000))
          << "the piece is taken";
    }
    longest = OnGui(&f, [this] { return f.Link().RecvBuf.size(); });
    afterJunk = Ask(*pty, "\n");
    afterJunk = WaitStanding(*pty);
    for (int v : {0x10, 0x9a, 0xef}) {
      WaitLineGapOver();
      accepted.push_back(Ask(*pty, testing::UniformPoseLine("08", v) + "\r\n"));
      ended.push_back(WaitStanding(*pty));
    }
  });
  EXPECT_EQ(longest, kMaxUnfinishedLine);
  EXPECT_EQ(maxRecvBuf, kMaxUnfinishedLine) << "never more than one unfinished line's worth";
  ASSERT_EQ(afterJunk.size(), kReply);
  ASSERT_EQ(afterJunk[0], 'A');
  ASSERT_EQ(ended.size(), 3u);
  // The first line starts wherever the junk left the robot.
  std::string standing = afterJunk;
  for (std::size_t i = 0; i < 72; i += 3) standing[i] = static_cast<char>(standing[i] + 32);
  EXPECT_EQ(accepted[0], standing);
  EXPECT_EQ(ended[0], Reply(0x10, false));
  EXPECT_EQ(accepted[1], Reply(0x10, true));
  EXPECT_EQ(ended[1], Reply(0x9a, false));
  EXPECT_EQ(accepted[2], Reply(0x9a, true));
  EXPECT_EQ(ended[2], Reply(0xef, false));
}

TEST_F(SoakTest, PeerHangsUpAndComesBackOnANewCable) {
  std::string first, back, moved, again;
  long sleepsWhileHungUp = -1;
  bool shownOpen = false, reopened = false, reopenedAgain = false;
  Run([&] {
    if (!StartLink()) return;
    first = Ask(*pty, "\n");
    pty->HangUp();
    // The program notices; from then on its link loop must sleep, not spin. Nothing is to happen
    // here, and what is counted is how often the loop wakes over a period: so the period is
    // waited out, after the first moments in which the program takes in the hang-up.
    SleepMs(300);
    const long before = sleeps;
    SleepMs(1000);
    sleepsWhileHungUp = sleeps - before;
    shownOpen = OnGui(&f, [this] { return !f.ComBtn->isHidden(); });

    // A new cable as COM3; the user ends the link and chooses the port again.
    pty = std::make_unique<testing::PtyPair>();
    pty->LinkAs(w.folder.Path(), 3);
    EndLink();
    reopened = StartLink();
    back = Ask(*pty, "\n");

    // This time the peer goes away in the middle of a motion, while the drawing code pumps.
    WaitLineGapOver();
    Ask(*pty, testing::UniformPoseLine("20", 0x44) + "\r\n");  // 512 ms
    pty->HangUp();
    pty = std::make_unique<testing::PtyPair>();
    pty->LinkAs(w.folder.Path(), 3);
    EndLink();
    reopenedAgain = StartLink();
    again = WaitStanding(*pty);
  });
  EXPECT_EQ(first, Reply(0x80, false));
  // A sleeping link wakes about twice a second; a spinning one tens of thousands of times.
  EXPECT_LT(sleepsWhileHungUp, 100);
  EXPECT_TRUE(shownOpen) << "the link stays open until the user ends it";
  EXPECT_TRUE(reopened);
  EXPECT_EQ(back, Reply(0x80, false));
  EXPECT_TRUE(reopenedAgain);
  EXPECT_EQ(again, Reply(0x44, false)) << "the motion ran to its end without its peer";
}

}  // namespace
}  // namespace marlu
