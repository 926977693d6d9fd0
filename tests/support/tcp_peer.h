// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controlling program's side of a TCP link to the program started as a process (its "tcp"
// endpoint), with blocking calls; for the tests and the tools.

#include <gtest/gtest.h>

#include <QTcpSocket>
#include <string>

#include "support/deadline.h"
#include "support/pose_lines.h"
#include "support/program_process.h"

namespace marlu::testing {

inline constexpr int kWaitMs = ProgramProcess::kWaitMs;

// Shuts the socket's write side (a half close): the far end reads the end of the stream, while
// this end can still read what comes back. False when the system refused.
bool ShutDownWriting(QTcpSocket& socket);

// The controlling program on TCP, with blocking calls (the program runs in its own process).
class TcpPeer {
 public:
  explicit TcpPeer(const std::string& linkAddress) {
    const std::size_t colon = linkAddress.rfind(':');
    const std::string host = linkAddress.substr(4, colon - 4);
    socket_.connectToHost(QString::fromStdString(host),
                          static_cast<quint16>(std::stoi(linkAddress.substr(colon + 1))));
    socket_.waitForConnected(kWaitMs);
  }
  bool Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  void Write(const std::string& bytes) {
    socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    const Deadline deadline(kWaitMs);
    while (socket_.bytesToWrite() > 0 && !deadline.Passed() &&
           socket_.waitForBytesWritten(deadline.MsLeft())) {
    }
  }
  // Reads until `count` bytes have come or `waitMs` have passed, however the bytes trickle in.
  std::string Read(std::size_t count, int waitMs = kWaitMs) {
    std::string got;
    const Deadline deadline(waitMs);
    while (got.size() < count &&
           (socket_.bytesAvailable() > 0 ||
            (!deadline.Passed() && socket_.waitForReadyRead(deadline.MsLeft())))) {
      got += socket_.read(static_cast<qint64>(count - got.size())).toStdString();
    }
    return got;
  }
  std::string Ask(const std::string& bytes) {
    Write(bytes);
    return Read(kReply);
  }
  // Reads until nothing more comes for `quietMs`; a program that never falls quiet fails the
  // test after the usual wait.
  std::string Drain(int quietMs) {
    std::string got;
    const Deadline deadline(kWaitMs);
    while (socket_.bytesAvailable() > 0 || socket_.waitForReadyRead(deadline.Cap(quietMs))) {
      got += socket_.readAll().toStdString();
      if (deadline.Passed()) {
        ADD_FAILURE() << "the program kept sending for " << kWaitMs << " ms";
        break;
      }
    }
    return got;
  }
  // True when the program closes the connection (within the wait).
  bool ClosedByProgram() {
    if (socket_.state() == QAbstractSocket::UnconnectedState) return true;
    socket_.readAll();
    return socket_.waitForDisconnected(kWaitMs) ||
           socket_.state() == QAbstractSocket::UnconnectedState;
  }
  void Close() {
    socket_.disconnectFromHost();
    if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.waitForDisconnected(kWaitMs);
  }
  QTcpSocket& Socket() { return socket_; }

 private:
  QTcpSocket socket_;
};

}  // namespace marlu::testing
