// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A TCP socket as the port, as a serial-over-network server offers one: the program listens, and
// a controlling program connects and talks over the raw connection (pyserial's socket://HOST:PORT
// works as a serial port). One peer at a time: a connection that comes while one is active is
// closed at once. When the peer leaves, the next connection is taken and the port stays open; a
// connection that was gone before its turn, having sent nothing, is passed over. A peer that shuts
// its write side still gets the replies to what it sent before; then the connection ends. A peer
// that has closed having said nothing but blank lines is passed over when another connection
// waits behind it, so a queue of health checks costs the next client no read gate each.

#include <QTcpServer>
#include <QTcpSocket>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "endpoints/socket_hold.h"
#include "link/serial_device.h"

namespace marlu {

class TcpDevice : public SerialDevice {
 public:
  TcpDevice();
  ~TcpDevice() override;
  TcpDevice(const TcpDevice&) = delete;
  TcpDevice& operator=(const TcpDevice&) = delete;

  // `name` is "tcp:PORT" or "tcp:ADDRESS:PORT"; port 0 takes any free one.
  bool Open(const std::string& name) override;
  bool GetState() override;
  bool SetState(std::int32_t baud) override;
  bool SetTimeouts(int readIntervalMs, int totalMs) override;
  void Purge() override;
  bool ClearError(std::int64_t& waiting) override;
  bool WaitForInput(int maxMs) override;
  bool Read(char* buffer, std::int64_t count) override;
  bool Write(std::string_view bytes) override;
  void Close() override;
  std::string OpenFailure() const override { return failure_; }
  // "tcp:ADDRESS:PORT", with the port really listened on.
  std::string PeerAddress() const override;
  bool TakePeerChange() override;

  // Whether a controlling program is connected (for the tests).
  bool HasPeer() const { return peer_ && peer_->state() == QAbstractSocket::ConnectedState; }
  // How many connections were passed over unanswered, gone with only blanks said (for the tests).
  int PassedOver() const { return passedOver_; }

 private:
  // Lets go of a peer that has left once its bytes are all read, then takes the next connection
  // or closes the ones that come while a peer is active. Never runs inside a signal of the peer's
  // socket, which it may delete.
  void Settle();
  void SettleQueue();
  // Whether another connection waits to be taken, looking at what the system holds too.
  bool SomeoneWaits();
  // Reads what the peer's socket holds now, without waiting, so a close that came is seen.
  void LookForClose();
  void PostSettle();
  void DropPeer();
  // Whether the peer may still send: connected, or gone with bytes not read yet.
  bool PeerHasMore() const;

  QTcpServer server_;
  std::unique_ptr<QTcpSocket> peer_;
  // The peer's connection, held past Qt's own descriptor (see socket_hold.h).
  std::unique_ptr<SocketHold> hold_;
  bool peerChanged_ = false;
  bool settlePosted_ = false;
  // Settle runs; Qt's newConnection, raised inside it by SomeoneWaits, returns at once.
  bool settling_ = false;
  // Whether anything of the peer's has been read: until then its blanks are nobody's lines yet.
  bool peerRead_ = false;
  int passedOver_ = 0;
  std::string failure_;
};

}  // namespace marlu
