// SPDX-License-Identifier: GPL-3.0-or-later
#include "endpoints/qt_serial_device.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>

#include "endpoints/input_queue.h"

namespace marlu {

namespace {

// Far more failed reads in a row than nested event loops can produce from one arrival.
constexpr int kMaxStrikes = 100;

}  // namespace

QtSerialDevice::QtSerialDevice(const std::string& programFolder)
    : folder_(QString::fromStdString(programFolder)) {
  QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                   [this](QSerialPort::SerialPortError error) { OnError(error); });
  QObject::connect(&port_, &QSerialPort::readyRead, &port_, [this] { strikes_ = 0; });
}

QtSerialDevice::~QtSerialDevice() { Close(); }

QString QtSerialDevice::DevicePath(const std::string& comName) const {
  const QString name = QString::fromStdString(comName);
#ifdef Q_OS_WIN
  return name;
#else
  if (name.startsWith(QLatin1Char('/'))) {
    // A device named by its path. Through a link, the device itself (see below); a path to nothing
    // is kept, so the failure names it.
    const QFileInfo device(name);
    return device.exists() ? device.canonicalFilePath() : name;
  }
  const QFileInfo entry(QDir(folder_).filePath(name));
  if (!folder_.isEmpty() && (entry.isSymLink() || entry.exists())) {
    // Open the device itself, not the link, so that Qt's lock file is named after the device and
    // every program that uses it sees the same lock. A link to nothing gives an empty path.
    return entry.canonicalFilePath();
  }
  if (!name.startsWith(QLatin1String("COM"))) return {};
  bool ok = false;
  const int n = name.mid(3).toInt(&ok);
  if (!ok || n < 1) return {};
  return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

bool QtSerialDevice::Open(const std::string& comName) {
  Close();
  failure_.clear();
  const QString path = DevicePath(comName);
  if (path.isEmpty()) {
    failure_ = comName + ": no such port";
    return false;
  }
  port_.setPortName(path);
  // Qt's open is exclusive: a lock file beside other programs' and TIOCEXCL on the descriptor.
  port_.setReadBufferSize(kInputQueueBytes);
  const bool opened = port_.open(QIODevice::ReadWrite);
  if (!opened) {
    // Named when it is not the name the caller gave ("COM3" stands for a device).
    failure_ = (path == QString::fromStdString(comName) ? "" : path.toStdString() + ": ") +
               port_.errorString().toStdString();
    Close();
    return false;
  }
  if (!Usable()) {
    failure_ = path.toStdString() + ": the device failed as soon as it was opened";
    return false;
  }
  return true;
}

bool QtSerialDevice::GetState() {
  // Qt has read the driver's settings while opening; what is left to learn is whether the port is
  // still there.
  return Usable();
}

bool QtSerialDevice::SetState(std::int32_t baud) {
  if (!Usable()) return false;
  // Raw mode, as Qt opens every port, leaves no software flow control and no character
  // replacement.
  const bool ok = port_.setBaudRate(baud) && port_.setDataBits(QSerialPort::Data8) &&
                  port_.setParity(QSerialPort::NoParity) &&
                  port_.setStopBits(QSerialPort::OneStop) &&
                  port_.setFlowControl(QSerialPort::NoFlowControl);
  if (!ok) return false;
  // DTR is held off on the link. Virtual cables have no modem lines; there this fails, harmlessly.
  port_.setDataTerminalReady(false);
  return Usable();
}

bool QtSerialDevice::SetTimeouts(int /*readIntervalMs*/, int totalMs) {
  // Reads never wait here, so only the write time-out matters.
  writeTimeoutMs_ = totalMs > 0 ? totalMs : 1;
  return Usable();
}

void QtSerialDevice::Purge() {
  if (!Usable()) return;
  // Both the driver's queues and what Qt has already taken into its own buffers.
  port_.clear(QSerialPort::AllDirections);
  // Qt stops watching the port while its input queue is full; emptied, it must watch again, or
  // the next line would not wake a sleeping link.
  port_.setReadBufferSize(kInputQueueBytes);
}

bool QtSerialDevice::ClearError(std::int64_t& waiting) {
  waiting = 0;
  if (!Usable()) return false;
  // The pump calls this from inside drawing, where no events are processed and Qt's read
  // notifier never runs: take what the driver holds into Qt's buffer now, without waiting.
  port_.waitForReadyRead(0);
  if (!Usable()) return false;
  waiting = port_.bytesAvailable();
  return true;
}

bool QtSerialDevice::WaitForInput(int maxMs) {
  if (!Usable()) return false;
  if (port_.bytesAvailable() > 0) return true;
  // Blocks on the port's descriptor alone; no other event is delivered meanwhile.
  port_.waitForReadyRead(std::max(0, maxMs));
  return Usable() && port_.bytesAvailable() > 0;
}

bool QtSerialDevice::Read(char* buffer, std::int64_t count) {
  if (!Usable()) return false;
  if (count <= 0) return count == 0;
  return port_.read(buffer, count) == count;
}

bool QtSerialDevice::Write(std::string_view bytes) {
  if (!Usable()) return false;
  if (bytes.empty()) return true;
  const auto size = static_cast<qint64>(bytes.size());
  if (port_.write(bytes.data(), size) != size) {
    port_.clear(QSerialPort::Output);
    return false;
  }
  const QDeadlineTimer deadline(writeTimeoutMs_);
  while (port_.bytesToWrite() > 0 && !suspect_ && !failed_ && !deadline.hasExpired()) {
    port_.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
  }
  if (!Usable()) return false;
  if (port_.bytesToWrite() > 0) {
    // The other end is not taking bytes. Left in Qt's buffer they would go out later, glued to
    // the next reply, and pile up without bound while the peer sleeps.
    port_.clear(QSerialPort::Output);
    return false;
  }
  return true;
}

void QtSerialDevice::Close() {
  if (port_.isOpen()) port_.close();
  suspect_ = false;
  probeFailed_ = false;
  strikes_ = 0;
  failed_ = false;
}

void QtSerialDevice::OnError(QSerialPort::SerialPortError error) {
  switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
      break;
    default:
      // Time-outs of the zero-wait polls, refused modem-line requests: nothing is broken.
      return;
  }
  if (!port_.isOpen() || failed_) return;
  if (probing_) {
    probeFailed_ = true;
    return;
  }
  // A hung-up terminal stays readable for ever and every read fails; left open, Qt's notifier
  // would fire in every round of the event loop. But a failed read is also what the notifier
  // gets when the pump has emptied the queue between the dispatcher's poll and the notifier's
  // turn, so the port is only suspect until a probe settles it. We are inside the port's own call
  // here: the probe runs at the next round or in our next call, whichever comes first.
  if (++strikes_ >= kMaxStrikes) {
    failed_ = true;
  } else {
    suspect_ = true;
  }
  PostCheck();
}

void QtSerialDevice::PostCheck() {
  if (checkPosted_) return;
  checkPosted_ = true;
  QMetaObject::invokeMethod(
      &port_,
      [this] {
        checkPosted_ = false;
        Usable();
      },
      Qt::QueuedConnection);
}

void QtSerialDevice::Probe() {
  suspect_ = false;
  probeFailed_ = false;
  probing_ = true;
  port_.waitForReadyRead(0);
  probing_ = false;
  if (probeFailed_) {
    failed_ = true;
    return;
  }
  // Qt stops watching the port after a resource error; it is alive, so watch it again.
  port_.setReadBufferSize(kInputQueueBytes);
}

bool QtSerialDevice::Usable() {
  if (suspect_ && !failed_ && port_.isOpen()) Probe();
  if (failed_ && port_.isOpen()) port_.close();
  return port_.isOpen() && !failed_;
}

}  // namespace marlu
