// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port module through real pseudo-terminal cables plugged in as COMn in a temporary
// program folder; a fake device only for the failures that no terminal can be made to show.

#include "link/robot_com2.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "endpoints/qt_serial_device.h"
#include "support/case_names.h"
#include "support/pty_pair.h"

namespace marlu {
namespace {

using testing::PlaceLink;
using testing::PtyPair;

constexpr int kWaitMs = 5000;
constexpr const char* kOpenFailed = "Failed to Open COM Port.";

// Bytes a terminal left cooked would change or swallow: NUL, XON, XOFF, CR, LF, 0xFF.
const std::string kAwkward("\x00\x11\x13\r\n\xff\x7f\x1b", 8);

std::string Pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 37 + 11);
  return s;
}

struct SleepResult {
  bool done;
  bool watchdogFired;
  int rounds;
};

// Sleeps in the event loop, as a link with nothing to do does, until `done` holds, the watchdog
// fires or `maxRounds` have gone by.
SleepResult SleepInEventLoop(const std::function<bool()>& done, int watchdogMs, int maxRounds) {
  bool fired = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&fired] { fired = true; });
  watchdog.start(watchdogMs);
  int rounds = 0;
  while (!done() && !fired && rounds < maxRounds) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ++rounds;
  }
  return {done(), fired, rounds};
}

class ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  std::string Folder() const { return dir_.path().toStdString(); }

  std::unique_ptr<RobotCom2> MakeCom() const {
    return std::make_unique<RobotCom2>(std::make_unique<QtSerialDevice>(Folder()));
  }

  // A fresh cable whose slave end is COMn in the program folder.
  std::unique_ptr<PtyPair> Plug(int n) const {
    auto pty = std::make_unique<PtyPair>();
    EXPECT_TRUE(pty->Ok());
    EXPECT_TRUE(pty->LinkAs(Folder(), n));
    return pty;
  }

  // The controlling program sends `bytes`; returns once they wait at the port.
  static void Arrive(PtyPair& pty, const std::string& bytes) {
    const int before = pty.SlaveQueued();
    ASSERT_TRUE(pty.Write(bytes));
    ASSERT_TRUE(pty.WaitSlaveQueued(before + static_cast<int>(bytes.size()), kWaitMs));
  }

  // One line each way works.
  static void ExpectExchange(RobotCom2& com, PtyPair& pty) {
    Arrive(pty, "ping\n");
    EXPECT_EQ(com.RecvCom(), "ping\n");
    com.SendCom("pong\n");
    EXPECT_EQ(com.ComErrText(), "");
    EXPECT_EQ(pty.Read(5, kWaitMs), "pong\n");
  }

  QTemporaryDir dir_;
};

TEST_F(ComPortTest, OpensClosesAndReopens) {
  auto pty = Plug(3);
  auto com = MakeCom();
  ASSERT_TRUE(com->OpenCom(3, 38400, 100));
  EXPECT_TRUE(com->IsComOpen());
  EXPECT_EQ(com->ComErrText(), "");
  ExpectExchange(*com, *pty);

  com->CloseCom();
  EXPECT_FALSE(com->IsComOpen());
  com->CloseCom();
  EXPECT_FALSE(com->IsComOpen());

  ASSERT_TRUE(com->OpenCom(3, 38400, 100));
  ExpectExchange(*com, *pty);
  // The link's own way to close.
  EXPECT_FALSE(com->OpenCom(11, 38400, 50));
  EXPECT_FALSE(com->IsComOpen());
}

TEST_F(ComPortTest, TimeoutArgument) {
  struct Case {
    std::int16_t timeout;
    std::int16_t total;
  };
  const Case cases[] = {{0, 100}, {-1, 100}, {-32768, 100}, {1, 1}, {50, 50}, {32767, 32767}};
  auto com = MakeCom();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout);
    com->OpenCom(11, 38400, c.timeout);
    EXPECT_EQ(com->ComTotalTimeout(), c.total);
    EXPECT_EQ(com->ComIntervalTimeout(), 50);
  }
}

// Ports that cannot be opened, each tried while another port is open: the open fails with its
// message (not an earlier error's), and the open port is closed and released.
struct UnopenablePortsCase {
  const char* name;
  // The ports to try; may put links into `folder` for them. Empty after a failure.
  std::vector<std::int16_t> (*ports)(const std::string& folder);
};

std::vector<std::int16_t> OutsideOneToNine(const std::string&) { return {0, 10, 11, -1, 32767}; }

// A link to nothing, and a port with neither a link nor a /dev/ttyS device behind it.
std::vector<std::int16_t> MissingDevices(const std::string& folder) {
  if (!PlaceLink(folder, "COM4", folder + "/no-such-device")) {
    ADD_FAILURE() << "cannot place COM4";
    return {};
  }
  int absent = 0;
  for (int n = 9; n >= 1 && absent == 0; --n) {
    if (!std::filesystem::exists("/dev/ttyS" + std::to_string(n - 1))) absent = n;
  }
  std::vector<std::int16_t> ports = {4};
  if (absent != 0) ports.push_back(static_cast<std::int16_t>(absent));
  return ports;
}

class UnopenablePortsTest : public ComPortTest,
                            public ::testing::WithParamInterface<UnopenablePortsCase> {};

TEST_P(UnopenablePortsTest, FailAndCloseTheOpenPort) {
  const std::vector<std::int16_t> ports = GetParam().ports(Folder());
  auto pty = Plug(3);
  auto com = MakeCom();
  auto other = MakeCom();
  for (std::int16_t port : ports) {
    SCOPED_TRACE(port);
    ASSERT_TRUE(com->OpenCom(3, 38400, 100));
    com->SetComError(6);
    EXPECT_FALSE(com->OpenCom(port, 38400, 100));
    EXPECT_EQ(com->ComErrText(), kOpenFailed);
    EXPECT_FALSE(com->IsComOpen());
    // Released, not just forgotten.
    ASSERT_TRUE(other->OpenCom(3, 38400, 100));
    other->CloseCom();
  }
}

INSTANTIATE_TEST_SUITE_P(Ports, UnopenablePortsTest,
                         ::testing::Values(UnopenablePortsCase{"OutsideOneToNine",
                                                               OutsideOneToNine},
                                           UnopenablePortsCase{"MissingDevice", MissingDevices}),
                         testing::CaseName());

TEST_F(ComPortTest, PortHeldByAnotherOpenerCannotBeOpened) {
  auto pty = Plug(2);
  auto holder = MakeCom();
  auto second = MakeCom();
  ASSERT_TRUE(holder->OpenCom(2, 38400, 100));

  EXPECT_FALSE(second->OpenCom(2, 38400, 100));
  EXPECT_EQ(second->ComErrText(), kOpenFailed);
  EXPECT_FALSE(second->IsComOpen());
  // The same device under another name is just as taken.
  ASSERT_TRUE(pty->LinkAs(Folder(), 5));
  EXPECT_FALSE(second->OpenCom(5, 38400, 100));
  EXPECT_EQ(second->ComErrText(), kOpenFailed);
  ExpectExchange(*holder, *pty);

  holder->CloseCom();
  EXPECT_TRUE(second->OpenCom(2, 38400, 100));
  ExpectExchange(*second, *pty);
}

TEST_F(ComPortTest, ReopeningDiscardsWaitingInput) {
  auto pty = Plug(3);
  auto com = MakeCom();
  ASSERT_TRUE(com->OpenCom(3, 38400, 100));
  // One part already in the port's own buffer, one still in the driver's queue.
  Arrive(*pty, "old1");
  EXPECT_EQ(com->ComInQueue(), 4);
  Arrive(*pty, "old2");

  ASSERT_TRUE(com->OpenCom(3, 38400, 100));
  EXPECT_EQ(pty->SlaveQueued(), 0);
  EXPECT_EQ(com->RecvCom(), "");
  Arrive(*pty, "new");
  EXPECT_EQ(com->RecvCom(), "new");
}

TEST_F(ComPortTest, SendWhileClosedWritesNothing) {
  auto pty = Plug(3);
  auto com = MakeCom();
  com->SendCom("never");
  EXPECT_EQ(com->ComErrText(), "COM Port isn't Open.");

  ASSERT_TRUE(com->OpenCom(3, 38400, 100));
  com->CloseCom();
  com->SendCom("never");
  EXPECT_EQ(com->ComErrText(), "COM Port isn't Open.");
  EXPECT_EQ(pty->Read(1, 200), "");
}

TEST_F(ComPortTest, EmptySendWritesNothingAndReportsNothing) {
  auto pty = Plug(3);
  auto com = MakeCom();
  ASSERT_TRUE(com->OpenCom(3, 38400, 100));
  com->SetComError(6);
  com->SendCom("");
  EXPECT_EQ(com->ComErrText(), "");
  com->SendCom("x");
  EXPECT_EQ(pty->Read(2, 500), "x");
}

TEST_F(ComPortTest, ReceiveWithNothingWaitingReturnsEmptyAndKeepsTheErrorText) {
  auto pty = Plug(3);
  auto com = MakeCom();
  ASSERT_TRUE(com->OpenCom(3, 38400, 100));
  com->SetComError(6);
  // The pump asks this often; none of the calls may wait.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(com->RecvCom(), "");
  EXPECT_EQ(com->ComErrText(), "Failed to Send.");
  EXPECT_EQ(com->ComInQueue(), 0);
}

TEST_F(ComPortTest, ReceivesUpTo255BytesAndDropsLongerBursts) {
  auto pty = Plug(3);
  auto com = MakeCom();
  ASSERT_TRUE(com->OpenCom(3, 38400, 100));
  for (std::size_t size : {1, 254, 255, 256, 257, 1000}) {
    SCOPED_TRACE(size);
    const std::string burst = Pattern(size);
    // No event processing between arrival and receive: the pump reads from inside drawing.
    Arrive(*pty, burst);
    com->SetComError(6);
    const std::string got = com->RecvCom();
    if (size < 256) {
      EXPECT_EQ(got, burst);
    } else {
      EXPECT_EQ(got, "");
      EXPECT_EQ(pty->SlaveQueued(), 0);
      EXPECT_EQ(com->ComInQueue(), 0);
    }
    EXPECT_EQ(com->ComErrText(), "Failed to Send.");
    // Nothing of the burst is left to spoil what follows.
    Arrive(*pty, "next");
    EXPECT_EQ(com->RecvCom(), "next");
  }
}

TEST_F(ComPortTest, BytesCrossIntactBothWays) {
  auto pty = Plug(3);
  auto com = MakeCom();
  ASSERT_TRUE(com->OpenCom(3, 38400, 100));
  const std::string payloads[] = {"@01\r\n", kAwkward, Pattern(255)};
  for (const std::string& p : payloads) {
    SCOPED_TRACE(p.size());
    Arrive(*pty, p);
    EXPECT_EQ(com->RecvCom(), p);
    com->SendCom(p);
    EXPECT_EQ(com->ComErrText(), "");
    EXPECT_EQ(pty->Read(p.size(), kWaitMs), p);
  }
  // Sending has no 255-byte limit.
  const std::string all = Pattern(1024);
  com->SendCom(all);
  EXPECT_EQ(com->ComErrText(), "");
  EXPECT_EQ(pty->Read(all.size(), kWaitMs), all);
}

TEST_F(ComPortTest, ArrivingBytesWakeASleepingEventLoop) {
  auto pty = Plug(3);
  auto com = MakeCom();
  ASSERT_TRUE(com->OpenCom(3, 38400, 100));
  Arrive(*pty, "wake\n");
  // Only the port's read notifier empties the driver's queue here; nothing polls it.
  const SleepResult r = SleepInEventLoop([&] { return pty->SlaveQueued() == 0; }, 10000, 1000);
  EXPECT_TRUE(r.done);
  EXPECT_FALSE(r.watchdogFired);
  EXPECT_EQ(com->RecvCom(), "wake\n");
}

TEST_F(ComPortTest, APeerNobodyReadsIsHeldBackNotBuffered) {
  auto pty = Plug(3);
  auto com = MakeCom();
  ASSERT_TRUE(com->OpenCom(3, 38400, 100));
  // The peer sends as fast as the cable takes bytes while the program processes events but does
  // not receive, as in the 80 ms after a reply. The port takes in a bounded amount, like a
  // driver's queue; then the cable fills and holds the peer back.
  const std::string chunk(4096, 'x');
  std::size_t sent = 0;
  for (int round = 0; round < 4096 && sent < (std::size_t{16} << 20); ++round) {
    sent += pty->TryWrite(chunk);
    QCoreApplication::processEvents();
  }
  EXPECT_LE(com->ComInQueue(), 4096);
  EXPECT_LT(sent, std::size_t{1} << 20);
  // An overflow, dropped whole; afterwards arriving bytes still wake a sleeping event loop.
  EXPECT_EQ(com->RecvCom(), "");
  EXPECT_EQ(pty->SlaveQueued(), 0);
  Arrive(*pty, "next\n");
  const SleepResult r = SleepInEventLoop([&] { return pty->SlaveQueued() == 0; }, 10000, 1000);
  EXPECT_TRUE(r.done);
  EXPECT_EQ(com->RecvCom(), "next\n");
}

TEST_F(ComPortTest, WriteGivesUpAtTheTimeoutAndDropsTheRest) {
  auto pty = Plug(3);
  auto com = MakeCom();
  ASSERT_TRUE(com->OpenCom(3, 38400, 100));
  // Far more than a terminal buffers while the other end reads nothing.
  const std::string flood(std::size_t{1} << 20, 'x');
  com->SendCom(flood);
  EXPECT_EQ(com->ComErrText(), "Failed to Send.");
  EXPECT_TRUE(com->IsComOpen());
  EXPECT_LT(pty->Drain(200).size(), flood.size());

  com->SendCom("END");
  EXPECT_EQ(com->ComErrText(), "");
  EXPECT_EQ(pty->Read(3, kWaitMs), "END");
}

TEST_F(ComPortTest, AnotherHandlerTakingTheBytesFirstDoesNotEndThePort) {
  auto pty = Plug(3);
  auto com = MakeCom();
  // Watching the same terminal and registered before the port opens, so its handler runs first
  // when bytes come: like a redraw whose pump empties the queue before the port's own read
  // notifier has its turn, which then finds nothing to read.
  std::string got;
  QSocketNotifier first(pty->SlaveFd(), QSocketNotifier::Read);
  QObject::connect(&first, &QSocketNotifier::activated, [&] { got += com->RecvCom(); });
  ASSERT_TRUE(com->OpenCom(3, 38400, 100));

  std::string sent;
  for (char c = 'a'; c <= 't'; ++c) {
    ASSERT_TRUE(pty->Write(std::string(1, c)));
    sent += c;
    const SleepResult r =
        SleepInEventLoop([&] { return got.size() == sent.size(); }, 5000, 1000000);
    ASSERT_TRUE(r.done) << "after " << sent;
  }
  EXPECT_EQ(got, sent);
  first.setEnabled(false);
  EXPECT_TRUE(com->IsComOpen());
  ExpectExchange(*com, *pty);
}

// The controlling program goes away while the link is open; the hang-up is first seen either by
// the pump's poll, with no events processed, or by the event loop.
class HangUpTest : public ComPortTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HangUpTest, NeitherCrashesNorSpinsAndANewCableWorks) {
  const bool seenByEventLoop = GetParam();
  auto pty = Plug(3);
  auto com = MakeCom();
  ASSERT_TRUE(com->OpenCom(3, 38400, 100));
  ExpectExchange(*com, *pty);
  pty->HangUp();

  // Sleeping really sleeps: no read notifier fires round after round on the dead terminal.
  auto expectSleeps = [] {
    const SleepResult r = SleepInEventLoop([] { return false; }, 100, 50);
    EXPECT_TRUE(r.watchdogFired) << r.rounds << " rounds";
  };
  if (seenByEventLoop) expectSleeps();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(com->RecvCom(), "");
  // A failed ClearCommError is no news to the receive side.
  EXPECT_EQ(com->ComErrText(), "");
  EXPECT_EQ(com->ComInQueue(), 0);
  expectSleeps();

  com->SendCom("reply\n");
  EXPECT_EQ(com->ComErrText(), "Failed to Send.");
  // The module stays open until the user ends the link.
  EXPECT_TRUE(com->IsComOpen());

  auto cable = Plug(3);
  ASSERT_TRUE(com->OpenCom(3, 38400, 100));
  ExpectExchange(*com, *cable);
}

INSTANTIATE_TEST_SUITE_P(SeenBy, HangUpTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "EventLoop" : "Poll";
                         });

TEST_F(ComPortTest, ComNamesMapToDevices) {
  auto pty = Plug(3);
  ASSERT_TRUE(PlaceLink(Folder(), "COM4", Folder() + "/no-such-device"));
  const QtSerialDevice device(Folder());
  struct Case {
    const char* name;
    QString path;
  };
  const Case cases[] = {
      {"COM3", QString::fromStdString(pty->SlavePath())},
      {"COM4", ""},
      {"COM1", "/dev/ttyS0"},
      {"COM9", "/dev/ttyS8"},
      {"COM0", ""},
      {"LPT1", ""},
      {"COM", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(device.DevicePath(c.name), c.path);
  }
  // The port list is filled with these names.
  EXPECT_EQ("COM" + NumText(1), "COM1");
  EXPECT_EQ("COM" + NumText(9), "COM9");
}

}  // namespace
}  // namespace marlu
