// SPDX-License-Identifier: GPL-3.0-or-later
#include "endpoints/tcp_device.h"

#include <QHostAddress>
#include <QMetaObject>
#include <algorithm>

#include "endpoints/endpoint_name.h"
#include "endpoints/input_queue.h"

namespace marlu {
namespace {

// Replies that wait for a peer that does not read; beyond this they are dropped, as a serial line
// drops what the other end does not take.
constexpr qint64 kMaxUnsentBytes = 64 * 1024;

// Whether `socket` may still give bytes: connected, or gone with bytes not read yet.
bool MaySend(const QTcpSocket& socket) {
  return socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0;
}

// Reads what `socket` holds now, without waiting, so that a close that came is seen. Stops at the
// input queue's bound: a peer with that much to say is not one to pass over.
void Look(QTcpSocket& socket) {
  for (int look = 0; look < 3 && socket.state() == QAbstractSocket::ConnectedState &&
                     socket.bytesAvailable() < kInputQueueBytes;
       ++look) {
    if (!socket.waitForReadyRead(0)) break;
  }
}

// Whether `socket`'s peer has closed having sent nothing but blanks: line ends, spaces and tabs,
// that is status questions at most, or nothing at all.
bool LeftSayingNothing(QTcpSocket& socket) {
  if (socket.state() == QAbstractSocket::ConnectedState) return false;
  const QByteArray sent = socket.peek(socket.bytesAvailable());
  return std::all_of(sent.begin(), sent.end(),
                     [](char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; });
}

}  // namespace

TcpDevice::TcpDevice() {
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { Settle(); });
}

TcpDevice::~TcpDevice() { Close(); }

bool TcpDevice::Open(const std::string& name) {
  Close();
  failure_.clear();
  std::string error;
  const std::optional<Endpoint> endpoint = ParseEndpoint(name, error);
  if (!endpoint || endpoint->kind != Endpoint::Kind::Tcp) {
    failure_ = error.empty() ? name + ": not a TCP endpoint" : error;
    return false;
  }
  const QHostAddress address(QString::fromStdString(endpoint->address));
  if (!server_.listen(address, endpoint->port)) {
    // The caller names the endpoint; the system says what stands in the way.
    failure_ = server_.errorString().toStdString();
    return false;
  }
  return true;
}

std::string TcpDevice::PeerAddress() const {
  if (!server_.isListening()) return {};
  const QHostAddress address = server_.serverAddress();
  QString text = address.toString();
  if (address.protocol() == QAbstractSocket::IPv6Protocol) text = '[' + text + ']';
  return "tcp:" + text.toStdString() + ":" + std::to_string(server_.serverPort());
}

bool TcpDevice::GetState() { return server_.isListening(); }

// A network connection has no line settings.
bool TcpDevice::SetState(std::int32_t /*baud*/) { return server_.isListening(); }

bool TcpDevice::SetTimeouts(int /*readIntervalMs*/, int /*totalMs*/) {
  // Reads never wait; writes go to the system's send buffer at once (see Write).
  return server_.isListening();
}

void TcpDevice::Purge() {
  if (peer_) peer_->skip(peer_->bytesAvailable());
}

bool TcpDevice::ClearError(std::int64_t& waiting) {
  waiting = 0;
  if (!server_.isListening()) return false;
  if (!peer_) {
    if (server_.hasPendingConnections()) PostSettle();
    return true;
  }
  // The pump calls this from inside drawing, where no events are processed: take what the system
  // holds now, without waiting.
  if (peer_->state() == QAbstractSocket::ConnectedState) peer_->waitForReadyRead(0);
  waiting = peer_->bytesAvailable();
  // A peer that left with nothing more to read: the next one may come in.
  if (waiting == 0 && !PeerHasMore()) PostSettle();
  return true;
}

bool TcpDevice::WaitForInput(int maxMs) {
  if (!server_.isListening()) return false;
  Settle();
  if (peer_ && peer_->bytesAvailable() > 0) return true;
  if (peer_ && peer_->state() == QAbstractSocket::ConnectedState) {
    peer_->waitForReadyRead(std::max(0, maxMs));
    return peer_ && peer_->bytesAvailable() > 0;
  }
  // Nobody connected: a controlling program may come meanwhile; its bytes are read next time.
  server_.waitForNewConnection(std::max(0, maxMs));
  return false;
}

bool TcpDevice::Read(char* buffer, std::int64_t count) {
  if (!peer_ || count < 0) return false;
  if (count > 0) peerRead_ = true;
  const bool ok = peer_->read(buffer, count) == count;
  // Everything the peer sent before it left has been read: the next one may come in.
  if (!PeerHasMore()) PostSettle();
  return ok;
}

bool TcpDevice::Write(std::string_view bytes) {
  if (!server_.isListening()) return false;
  // With nobody connected the bytes go nowhere, as on a cable with nothing at its other end.
  if (!peer_ || bytes.empty()) return true;
  if (peer_->state() != QAbstractSocket::ConnectedState) {
    // Qt let go of a peer that shut its write side; it may still read the replies to its lines.
    if (hold_) hold_->Send(bytes);
    return true;
  }
  if (peer_->bytesToWrite() > kMaxUnsentBytes) return false;
  const auto size = static_cast<qint64>(bytes.size());
  if (peer_->write(bytes.data(), size) != size) return false;
  // Into the system's send buffer now; the socket's notifier sends what does not fit later.
  peer_->flush();
  return true;
}

void TcpDevice::Close() {
  DropPeer();
  while (server_.hasPendingConnections()) {
    std::unique_ptr<QTcpSocket> waiting(server_.nextPendingConnection());
    waiting->abort();
  }
  server_.close();
  peerChanged_ = false;
}

bool TcpDevice::TakePeerChange() {
  const bool changed = peerChanged_;
  peerChanged_ = false;
  return changed;
}

void TcpDevice::LookForClose() {
  // A peer that closes and reconnects at once, or one adopted from the queue a moment ago: its
  // close may be waiting unseen behind the next connection. Look, so it is not mistaken for an
  // active peer and the newcomer refused.
  Look(*peer_);
}

bool TcpDevice::SomeoneWaits() {
  if (server_.hasPendingConnections()) return true;
  // Qt takes connections from the system only when events are processed; take those there now.
  // (Its newConnection comes back into Settle, which returns at once.)
  server_.waitForNewConnection(0);
  return server_.hasPendingConnections();
}

void TcpDevice::Settle() {
  if (settling_) return;
  settling_ = true;
  SettleQueue();
  settling_ = false;
}

void TcpDevice::SettleQueue() {
  while (server_.hasPendingConnections()) {
    if (peer_) LookForClose();
    if (peer_ && !PeerHasMore()) DropPeer();
    // Adopted a moment ago and gone before a byte of it was read, with only blanks said: a
    // connection waits, and answering these would close the read gate on it for nothing.
    if (peer_ && !peerRead_ && LeftSayingNothing(*peer_)) {
      DropPeer();
      ++passedOver_;
    }
    if (peer_ && peer_->state() != QAbstractSocket::ConnectedState) {
      // The last peer has left but some of its lines are not read yet; the next one waits for
      // them to be answered.
      return;
    }
    std::unique_ptr<QTcpSocket> socket(server_.nextPendingConnection());
    if (peer_) {
      // One peer at a time: the newcomer is closed at once.
      socket->disconnectFromHost();
      socket->abort();
      continue;
    }
    if (!MaySend(*socket)) {
      // Gone while it waited, having sent nothing: its end was signalled before anyone listened,
      // so as the peer it would never be let go.
      socket->abort();
      continue;
    }
    socket->setParent(nullptr);
    socket->setReadBufferSize(kInputQueueBytes);
    // A reply goes out at once, as on a serial line, not held back to be joined with the next.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Held before Qt, having seen the peer's end, lets go of its descriptor.
    auto hold =
        std::make_unique<SocketHold>(static_cast<std::intptr_t>(socket->socketDescriptor()));
    // Gone before its turn with only blanks said (a health check's line feed), and somebody is
    // queued behind it: passed over, as their answers would keep the next one waiting a read gate
    // each. Alone, it is answered: a peer that shut only its write side still reads the reply.
    Look(*socket);
    if (LeftSayingNothing(*socket) && SomeoneWaits()) {
      socket->abort();
      ++passedOver_;
      continue;
    }
    QObject::connect(socket.get(), &QTcpSocket::disconnected, &server_, [this] { PostSettle(); });
    hold_ = std::move(hold);
    peer_ = std::move(socket);
    peerRead_ = false;
    peerChanged_ = true;
  }
  if (peer_ && !PeerHasMore()) DropPeer();
}

void TcpDevice::PostSettle() {
  if (settlePosted_) return;
  settlePosted_ = true;
  QMetaObject::invokeMethod(
      &server_,
      [this] {
        settlePosted_ = false;
        Settle();
      },
      Qt::QueuedConnection);
}

void TcpDevice::DropPeer() {
  if (!peer_) return;
  QObject::disconnect(peer_.get(), nullptr, &server_, nullptr);
  peer_->abort();
  peer_.reset();
  // Last: the peer reads the end of the connection only now.
  hold_.reset();
}

bool TcpDevice::PeerHasMore() const { return peer_ && MaySend(*peer_); }

}  // namespace marlu
