// SPDX-License-Identifier: GPL-3.0-or-later
// The pseudo-terminal port with a real controlling program on the other end: bytes both ways,
// peers that come and go, the bounded input queue, the symbolic link, and a loop that sleeps while
// nobody is there.
#include "endpoints/pty_device.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "endpoints/input_queue.h"
#include "support/loop_rounds.h"
#include "support/program_folder.h"
#include "support/pty_pair.h"
#include "support/wait_until.h"

namespace marlu {
namespace {

namespace fs = std::filesystem;
using testing::LoopRounds;
using testing::TerminalPeer;

// Waits (without processing events) until `count` bytes wait in the device's queue, or a
// generous time has passed.
std::int64_t WaitQueued(PtyDevice& d, std::int64_t count) {
  std::int64_t waiting = 0;
  testing::WaitUntil(
      [&] {
        if (!d.ClearError(waiting) || waiting >= count) return true;
        // With nothing queued this sleeps until input comes; with some queued it returns at once,
        // and the rest is looked for again shortly.
        d.WaitForInput(20);
        return false;
      },
      20000);
  return waiting;
}

std::string ReadAll(PtyDevice& d, std::int64_t count) {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  return d.Read(bytes.data(), count) ? bytes : "read failed";
}

class PtyDeviceTest : public ::testing::Test {
 protected:
  PtyDevice d;

  void SetUp() override {
    ASSERT_TRUE(d.Open("pty")) << d.OpenFailure();
    ASSERT_TRUE(d.GetState());
    ASSERT_TRUE(d.SetState(38400));
    ASSERT_TRUE(d.SetTimeouts(50, 100));
  }
};

TEST_F(PtyDeviceTest, BytesCrossBothWaysUnchanged) {
  const std::string path = d.PeerAddress();
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  TerminalPeer peer(path);
  ASSERT_TRUE(peer.Ok());
  // Every byte value, CR, LF, XON/XOFF and NUL included.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  ASSERT_TRUE(peer.Write(all));
  ASSERT_EQ(WaitQueued(d, 256), 256);
  EXPECT_EQ(ReadAll(d, 256), all);
  ASSERT_TRUE(d.Write(all));
  EXPECT_EQ(peer.Read(256, 5000), all);
}

TEST_F(PtyDeviceTest, PeersComeAndGoAndTheTerminalStays) {
  const std::string path = d.PeerAddress();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Nobody there: nothing to read, and no failure either.
    std::int64_t waiting = -1;
    EXPECT_FALSE(d.WaitForInput(30));
    EXPECT_TRUE(d.ClearError(waiting));
    EXPECT_EQ(waiting, 0);

    TerminalPeer peer(path);
    ASSERT_TRUE(peer.Ok());
    const std::string line = "line " + std::to_string(round) + "\r\n";
    ASSERT_TRUE(peer.Write(line));
    ASSERT_EQ(WaitQueued(d, static_cast<std::int64_t>(line.size())),
              static_cast<std::int64_t>(line.size()));
    EXPECT_EQ(ReadAll(d, static_cast<std::int64_t>(line.size())), line);
    ASSERT_TRUE(d.Write("reply\r\n"));
    EXPECT_EQ(peer.Read(7, 5000), "reply\r\n");
  }
}

TEST_F(PtyDeviceTest, InputQueueIsBoundedAndNothingIsLost) {
  TerminalPeer peer(d.PeerAddress());
  ASSERT_TRUE(peer.Ok());
  std::string sent;
  for (int i = 0; i < 3 * kInputQueueBytes; ++i) sent.push_back(static_cast<char>('a' + i % 26));
  // The terminal holds what the device does not take; the peer blocks meanwhile.
  std::thread writer([&] { peer.Write(sent); });
  EXPECT_EQ(WaitQueued(d, kInputQueueBytes), kInputQueueBytes);
  std::int64_t waiting = 0;
  ASSERT_TRUE(d.ClearError(waiting));
  EXPECT_EQ(waiting, kInputQueueBytes) << "never more than the queue's bound";
  std::string got;
  while (got.size() < sent.size()) {
    const std::int64_t n = WaitQueued(d, 1);
    if (n == 0) break;
    got += ReadAll(d, n);
  }
  writer.join();
  EXPECT_EQ(got, sent);
}

TEST_F(PtyDeviceTest, InputWakesTheEventLoopAndNobodyLeavesItSpinning) {
  const std::string path = d.PeerAddress();
  {
    TerminalPeer peer(path);
    ASSERT_TRUE(peer.Ok());
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&] { timedOut = true; });
    limit.start(10000);
    ASSERT_TRUE(peer.Write("x"));
    std::int64_t waiting = 0;
    while (!timedOut && waiting == 0) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      // The notifier has taken the byte into the queue by now; the look takes nothing more.
      d.ClearError(waiting);
    }
    EXPECT_FALSE(timedOut) << "the byte did not wake the loop";
    EXPECT_EQ(ReadAll(d, 1), "x");
  }
  // The peer has gone. The loop sleeps: a few rounds for the timer, not thousands.
  EXPECT_LT(LoopRounds(1000), 100);
  // And a new peer is heard.
  TerminalPeer again(path);
  ASSERT_TRUE(again.Write("y"));
  EXPECT_EQ(WaitQueued(d, 1), 1);
}

TEST_F(PtyDeviceTest, PurgeDropsWhatWaitsForUsButNoReply) {
  TerminalPeer peer(d.PeerAddress());
  // Some in the device's queue, some still in the terminal beyond the queue's bound.
  ASSERT_TRUE(peer.Write(std::string(kInputQueueBytes + 100, 'i')));
  ASSERT_EQ(WaitQueued(d, kInputQueueBytes), kInputQueueBytes);
  ASSERT_TRUE(d.Write("reply\r\n"));
  d.Purge();
  std::int64_t waiting = -1;
  d.ClearError(waiting);
  EXPECT_EQ(waiting, 0);
  EXPECT_EQ(peer.Read(7, 5000), "reply\r\n") << "sent is sent";
  ASSERT_TRUE(peer.Write("new"));
  EXPECT_EQ(WaitQueued(d, 3), 3);
  EXPECT_EQ(ReadAll(d, 3), "new");
}

TEST(PtyDeviceLink, TheLinkAtPathFollowsTheTerminal) {
  testing::ProgramFolder folder;
  const std::string link = folder.File("robot");
  struct Case {
    const char* name;
    // What stands at the link's path before the open.
    std::function<void()> before;
    bool opens;
    const char* failureSays;
  };
  const Case cases[] = {
      {"nothing there", [] {}, true, ""},
      {"an old link", [&] { fs::create_symlink("/nonexistent/pts", link); }, true, ""},
      {"a dangling link to ourselves", [&] { fs::create_symlink(link, link); }, true, ""},
      {"a file", [&] { folder.Write("robot", "keep me"); }, false, "not a symbolic link"},
      {"a folder", [&] { fs::create_directory(link); }, false, "not a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove_all(link, ec);
    c.before();
    PtyDevice d;
    ASSERT_EQ(d.Open("pty:" + link), c.opens) << d.OpenFailure();
    if (!c.opens) {
      EXPECT_NE(d.OpenFailure().find(c.failureSays), std::string::npos) << d.OpenFailure();
      EXPECT_NE(d.OpenFailure().find(link), std::string::npos) << d.OpenFailure();
      EXPECT_FALSE(fs::is_symlink(link)) << "left alone";
      EXPECT_TRUE(fs::exists(link));
      if (fs::is_regular_file(link)) {
        EXPECT_EQ(folder.Read("robot"), "keep me");
      }
      continue;
    }
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link).string(), d.PeerAddress());
    // A peer reaches the terminal through the link.
    TerminalPeer peer(link);
    ASSERT_TRUE(peer.Write("via link"));
    EXPECT_EQ(WaitQueued(d, 8), 8);
    d.Close();
    EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "removed with the port";
  }
}

TEST(PtyDeviceLink, ALinkThatIsNoLongerOursStays) {
  testing::ProgramFolder folder;
  const std::string link = folder.File("robot");
  PtyDevice d;
  ASSERT_TRUE(d.Open("pty:" + link)) << d.OpenFailure();
  // Another cable took the name meanwhile.
  fs::remove(link);
  fs::create_symlink("/dev/null", link);
  d.Close();
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link).string(), "/dev/null");
}

TEST(PtyDeviceLink, AFolderThatDoesNotExistIsNamed) {
  PtyDevice d;
  EXPECT_FALSE(d.Open("pty:/nonexistent-folder/robot"));
  EXPECT_NE(d.OpenFailure().find("/nonexistent-folder/robot"), std::string::npos);
  std::int64_t waiting = 0;
  EXPECT_FALSE(d.ClearError(waiting)) << "nothing is open";
}

}  // namespace
}  // namespace marlu
