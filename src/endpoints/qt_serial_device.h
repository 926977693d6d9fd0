// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial device on Qt Serial Port.
//
// Port names: on Windows "COMn" is the port of that name. Elsewhere "COMn" is the entry of that
// name in the program's folder when there is one (a link to the real device, such as
// `ln -s /dev/ttyUSB0 COM3`, or one end of scripts/virtual-port), otherwise /dev/ttyS<n-1>; an
// absolute path names the device itself.
//
// A port whose device disappears or whose peer hangs up while open is shut inside this object, so
// Qt stops watching a descriptor that would stay readable for ever; from then on every call but
// Open and Close fails, until the owner closes it.

#include <QSerialPort>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/serial_device.h"

namespace marlu {

class QtSerialDevice : public SerialDevice {
 public:
  // `programFolder` is UTF-8.
  explicit QtSerialDevice(const std::string& programFolder);
  ~QtSerialDevice() override;
  QtSerialDevice(const QtSerialDevice&) = delete;
  QtSerialDevice& operator=(const QtSerialDevice&) = delete;

  bool Open(const std::string& comName) override;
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

  // The device path that "COMn" stands for; empty when the name cannot stand for a port.
  QString DevicePath(const std::string& comName) const;

 private:
  void OnError(QSerialPort::SerialPortError error);
  // Open and still working. Settles a suspicion and shuts a port that has failed, which is safe
  // here because no call of ours runs inside one of the port's signals.
  bool Usable();
  // A zero-wait poll: a live port answers with data or a time-out, a dead one fails again.
  void Probe();
  void PostCheck();

  QString folder_;
  QSerialPort port_;
  std::string failure_;
  int writeTimeoutMs_ = 100;
  // A read or write has failed; the port may be dead, or another reader was simply quicker.
  bool suspect_ = false;
  bool probing_ = false;
  bool probeFailed_ = false;
  // Failures since bytes last came in; enough of them in a row end the port even when the probe
  // cannot tell.
  int strikes_ = 0;
  bool failed_ = false;
  bool checkPosted_ = false;
};

}  // namespace marlu
