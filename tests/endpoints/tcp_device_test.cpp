// SPDX-License-Identifier: GPL-3.0-or-later
// The TCP port with real connections: one peer at a time, a peer that leaves in the middle of a
// line, the bounded input queue, a busy port, and the port released on close.
#include "endpoints/tcp_device.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <string>

#include "endpoints/input_queue.h"
#include "support/loop_rounds.h"

namespace marlu {
namespace {

std::uint16_t PortOf(const std::string& peerAddress) {
  return static_cast<std::uint16_t>(std::stoi(peerAddress.substr(peerAddress.rfind(':') + 1)));
}

// Each test gets its own device, opened in SetUp on "tcp:0" so the system chooses a free port,
// which is then read back from the device's address.
class TcpDeviceTest : public ::testing::Test {
 protected:
  TcpDevice d;
  std::uint16_t port = 0;

  void SetUp() override {
    // Open must succeed before the other setters run on the device; a failed ASSERT here stops the
    // test and prints the device's stated reason.
    ASSERT_TRUE(d.Open("tcp:0")) << d.OpenFailure();
    ASSERT_TRUE(d.GetState());
    ASSERT_TRUE(d.SetState(38400));
    ASSERT_TRUE(d.SetTimeouts(50, 100));
    // The real port is kept so tests can connect to it and, after Close, check that it can be
    // bound again.
    port = PortOf(d.PeerAddress());
  }

  // A controlling program connected and taken by the device.
  std::unique_ptr<QTcpSocket> Connect() {
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(QStringLiteral("127.0.0.1"), port);
    // A connection here only means the system accepted it, not that the device took it; callers
    // wait on HasPeer for that. A null result makes their ASSERT_TRUE(peer) stop the test.
    if (!s->waitForConnected(5000)) return nullptr;
    return s;
  }

  // What the device has received, waiting until `count` bytes have come.
  std::string Receive(std::size_t count) {
    std::string got;
    // At most 500 rounds, each pumping events for up to 10 ms while nothing waits, so missing
    // bytes end the wait after roughly five seconds with a short result instead of hanging.
    for (int i = 0; i < 500 && got.size() < count; ++i) {
      std::int64_t waiting = 0;
      // ClearError is called for the count of bytes waiting, which it writes into `waiting`.
      d.ClearError(waiting);
      if (waiting == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        continue;
      }
      std::string bytes(static_cast<std::size_t>(waiting), '\0');
      // The marker appended on a failed read makes the following comparison fail visibly.
      if (!d.Read(bytes.data(), waiting)) return got + "<read failed>";
      got += bytes;
    }
    return got;
  }

  // `sent` from the peer reaches the device, and the device's `reply` reaches the peer.
  void Exchange(QTcpSocket& peer, const std::string& sent, const std::string& reply) {
    peer.write(sent.data(), static_cast<qint64>(sent.size()));
    peer.flush();
    EXPECT_EQ(Receive(sent.size()), sent);
    ASSERT_TRUE(d.Write(reply));
    EXPECT_EQ(ReadFrom(peer, reply.size()), reply);
  }

  static std::string ReadFrom(QTcpSocket& s, std::size_t count) {
    std::string got;
    // Reads only what is still missing, so bytes beyond `count` stay in the socket; it gives up
    // after 5 s with nothing new.
    while (got.size() < count && (s.bytesAvailable() > 0 || s.waitForReadyRead(5000))) {
      got += s.read(static_cast<qint64>(count - got.size())).toStdString();
    }
    return got;
  }
};

TEST_F(TcpDeviceTest, AddressAndBytesBothWays) {
  EXPECT_EQ(d.PeerAddress(), "tcp:127.0.0.1:" + std::to_string(port));
  EXPECT_NE(port, 0) << "the real port, not 0";
  EXPECT_FALSE(d.TakePeerChange());
  auto peer = Connect();
  ASSERT_TRUE(peer);
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.HasPeer(); }, 10000));
  // A new peer is reported once; the next call sees the change already taken.
  EXPECT_TRUE(d.TakePeerChange());
  EXPECT_FALSE(d.TakePeerChange()) << "once";

  std::string all;
  // All 256 byte values, including 0 and line feeds, must pass unchanged both ways.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  Exchange(*peer, all, all);
}

TEST_F(TcpDeviceTest, ASecondClientIsClosedWhileTheFirstKeepsWorking) {
  auto first = Connect();
  ASSERT_TRUE(first);
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.HasPeer(); }, 10000));
  // The change flag is cleared so that the check below shows the second connection raised none.
  d.TakePeerChange();
  auto second = Connect();
  ASSERT_TRUE(second) << "the system accepts it; the device closes it";
  second->write("ignored\n");
  second->flush();
  bool closed = false;
  QObject::connect(second.get(), &QTcpSocket::disconnected, [&] { closed = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 10000));
  EXPECT_FALSE(d.TakePeerChange());

  Exchange(*first, "still here\n", "answer");
}

TEST_F(TcpDeviceTest, WhatALeavingPeerSentIsReadBeforeTheNextOneComesIn) {
  auto first = Connect();
  ASSERT_TRUE(first);
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.HasPeer(); }, 10000));
  d.TakePeerChange();
  first->write("whole\nhal");
  first->flush();
  first->disconnectFromHost();
  if (first->state() != QAbstractSocket::UnconnectedState) first->waitForDisconnected(5000);
  first.reset();
  // The next one connects before the device has read the first one's bytes.
  auto second = Connect();
  ASSERT_TRUE(second);
  QCoreApplication::processEvents();
  // Until the first peer's bytes are read, no change of peer is reported, so "hal" is still
  // counted as the first peer's.
  EXPECT_FALSE(d.TakePeerChange()) << "the first one's bytes come first";
  // Nine bytes: "whole\n" (6) plus "hal" (3).
  EXPECT_EQ(Receive(9), "whole\nhal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.HasPeer(); }, 10000));
  EXPECT_TRUE(d.TakePeerChange()) << "the half line belongs to the peer that left";
  Exchange(*second, "next\n", "reply");
}

TEST_F(TcpDeviceTest, PeersGoneWithOnlyBlanksBeforeTheirTurnArePassedOver) {
  // Health checks, all gone before the device looks: fewer than the listen backlog (50), as the
  // device takes no connection while they come.
  constexpr int kGone = 40;
  // i % 4 cycles through four blank inputs, one of them empty, so some checks send nothing at all.
  const char* said[] = {"\n", "\r\n", "", " \t\r\n\n"};
  for (int i = 0; i < kGone; ++i) {
    QTcpSocket check;
    check.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(check.waitForConnected(5000));
    check.write(said[i % 4]);
    check.flush();
    check.disconnectFromHost();
    ASSERT_TRUE(check.state() == QAbstractSocket::UnconnectedState ||
                check.waitForDisconnected(5000));
  }
  auto client = Connect();
  ASSERT_TRUE(client);
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.HasPeer(); }, 10000));
  // The count must equal kGone: every one of the 40 gone peers was skipped.
  EXPECT_EQ(d.PassedOver(), kGone) << "each one would have cost the client a read gate";
  EXPECT_TRUE(d.TakePeerChange());
  // The first bytes the link reads are the client's, none of the health checks' line feeds.
  Exchange(*client, "@01\r\n", "reply");
}

TEST_F(TcpDeviceTest, APeerGoneWithABlankLineAndNobodyBehindIsStillAnswered) {
  auto check = Connect();
  ASSERT_TRUE(check);
  check->write("\r\n");
  check->flush();
  check->disconnectFromHost();
  ASSERT_TRUE(check->state() == QAbstractSocket::UnconnectedState ||
              check->waitForDisconnected(5000));
  EXPECT_EQ(Receive(2), "\r\n") << "it may have shut only its write side, waiting for the reply";
  // A lone peer that sent only a blank line is answered rather than passed over, so the count
  // stays 0.
  EXPECT_EQ(d.PassedOver(), 0);
}

TEST_F(TcpDeviceTest, InputQueueIsBoundedAndNothingIsLost) {
  auto peer = Connect();
  ASSERT_TRUE(peer);
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.HasPeer(); }, 10000));
  std::string sent;
  // The data is 64 times the queue's bound, so the device must refill its queue many times over.
  for (int i = 0; i < 64 * kInputQueueBytes; ++i) sent.push_back(static_cast<char>('a' + i % 26));
  peer->write(sent.data(), static_cast<qint64>(sent.size()));
  std::int64_t most = 0;
  std::string got;
  for (int i = 0; i < 20000 && got.size() < sent.size(); ++i) {
    // The peer's socket sends as the system takes it.
    peer->waitForBytesWritten(0);
    std::int64_t waiting = 0;
    d.ClearError(waiting);
    most = std::max(most, waiting);
    if (waiting == 0) {
      // With nothing waiting, the test sleeps up to 10 ms on the device rather than spinning.
      d.WaitForInput(10);
      continue;
    }
    std::string bytes(static_cast<std::size_t>(waiting), '\0');
    ASSERT_TRUE(d.Read(bytes.data(), waiting));
    got += bytes;
  }
  // The largest count ever reported is exactly the bound: the queue filled up to it and never past
  // it.
  EXPECT_EQ(most, kInputQueueBytes);
  EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size() << " bytes, in order";
}

TEST_F(TcpDeviceTest, RepliesToAPeerThatNeverReadsAreDroppedNotHoarded) {
  auto peer = Connect();
  ASSERT_TRUE(peer);
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.HasPeer(); }, 10000));
  // A one-byte read buffer makes the peer take almost nothing, so the loopback buffers fill.
  peer->setReadBufferSize(1);
  const std::string reply(81, 'r');
  int accepted = 0;
  // The system's buffers fill first (a few megabytes on loopback), then the device's own bound.
  while (accepted < 1000000 && d.Write(reply)) ++accepted;
  // The loop ends on the first Write that returns false; passing means such a refusal came before
  // a million replies.
  EXPECT_LT(accepted, 1000000) << "the device kept every reply";
}

TEST_F(TcpDeviceTest, APeerThatLeavesLeavesNoSpinningLoop) {
  {
    auto peer = Connect();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.HasPeer(); }, 10000));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !d.HasPeer(); }, 10000));
  // After the peer has gone, the count from LoopRounds must stay under the bound of 100.
  EXPECT_LT(testing::LoopRounds(1000), 100);
  // And the next one is taken.
  auto again = Connect();
  ASSERT_TRUE(again);
  EXPECT_TRUE(QTest::qWaitFor([&] { return d.HasPeer(); }, 10000));
}

TEST_F(TcpDeviceTest, CloseReleasesThePortAndThePeer) {
  auto peer = Connect();
  ASSERT_TRUE(peer);
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.HasPeer(); }, 10000));
  d.Close();
  EXPECT_EQ(d.PeerAddress(), "");
  std::int64_t waiting = 0;
  // After Close, ClearError reports failure.
  EXPECT_FALSE(d.ClearError(waiting));
  EXPECT_TRUE(peer->state() == QAbstractSocket::UnconnectedState ||
              peer->waitForDisconnected(5000));
  QTcpServer other;
  // Binding the same port succeeds only if Close released it.
  EXPECT_TRUE(other.listen(QHostAddress::LocalHost, port)) << other.errorString().toStdString();
}

// No fixture here: each case opens a fresh device and expects its failure text to contain the
// given phrase.
TEST(TcpDeviceOpen, ABusyPortOrABadNameFailsWithTheReason) {
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  // The busy case names the port `holder` is already listening on.
  const std::string busy = "tcp:127.0.0.1:" + std::to_string(holder.serverPort());
  struct Case {
    std::string name;
    const char* says;
  };
  const Case cases[] = {
      {busy, "in use"},
      {"tcp:nowhere:5000", "not an IP address"},
      {"pty", "not a TCP endpoint"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TcpDevice d;
    EXPECT_FALSE(d.Open(c.name));
    EXPECT_NE(d.OpenFailure().find(c.says), std::string::npos) << d.OpenFailure();
    // After a failed Open, GetState is false, unlike the true it gives in SetUp after a successful
    // one.
    EXPECT_FALSE(d.GetState());
  }
}

}  // namespace
}  // namespace marlu
