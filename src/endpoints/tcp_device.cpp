// SPDX-License-Identifier: GPL-3.0-or-later
#include "endpoints/tcp_device.h"

#include <QHostAddress>
#include <QMetaObject>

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
  for (int look = 0; look < 3 && peer_->state() == QAbstractSocket::ConnectedState &&
                     peer_->bytesAvailable() < kInputQueueBytes;
       ++look) {
    if (!peer_->waitForReadyRead(0)) break;
  }
}

void TcpDevice::Settle() {
  while (server_.hasPendingConnections()) {
    if (peer_) LookForClose();
    if (peer_ && !PeerHasMore()) DropPeer();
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
    QObject::connect(socket.get(), &QTcpSocket::disconnected, &server_, [this] { PostSettle(); });
    hold_ = std::make_unique<SocketHold>(static_cast<std::intptr_t>(socket->socketDescriptor()));
    peer_ = std::move(socket);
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
