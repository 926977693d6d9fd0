// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's one serial port: opened by number with the link's fixed settings, written, read
// without ever waiting, closed. Failures are never shown; the text of the last one is kept, chosen
// by a code from a fixed English table.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "link/serial_device.h"

namespace marlu {

class RobotCom2 {
 public:
  // `device` must not be null; the module owns it for its whole life.
  explicit RobotCom2(std::unique_ptr<SerialDevice> device);
  ~RobotCom2();
  RobotCom2(const RobotCom2&) = delete;
  RobotCom2& operator=(const RobotCom2&) = delete;

  // Closes the open port first, whatever the arguments; so port 11 is the way to close. Ports 1 to
  // 9 only; a timeout below 1 means 100 ms.
  bool OpenCom(std::int16_t port, std::int32_t baud, std::int16_t timeout);
  // The same steps and error texts for a port named on the command line ("COM3", a device path,
  // "pty", "tcp:5000"); `name` is handed to the device as it stands.
  bool OpenPort(std::string_view name, std::int32_t baud, std::int16_t timeout);
  void CloseCom();
  void SendCom(std::string_view text);
  // The bytes already waiting, possibly none; 256 or more are an overflow and thrown away. Does
  // not check that the port is open: callers ask IsComOpen first.
  std::string RecvCom();
  // How many bytes overflows have thrown away since the last call, so they can be shown.
  std::int64_t TakeOverflow() { return std::exchange(overflowBytes_, 0); }
  bool IsComOpen() const { return comOpenFlag_; }
  // Codes 0 to 10 pick a text from the table; any other code leaves ComErrText as it is.
  void SetComError(std::int16_t code);

  // Bytes waiting in the input queue, 0 when closed or when the port has stopped working. Never
  // waits; lets a loop that has nothing else to do sleep until input comes.
  std::int64_t ComInQueue();

  // Sleeps until input waits or `maxMs` have passed, without processing events. False at once
  // when no port is open.
  bool WaitComInput(int maxMs);

  // Why the last open failed, as the device explains it (the error table's text is in
  // ComErrText); empty when the device cannot tell.
  std::string ComOpenFailure() const { return device_->OpenFailure(); }
  // Where the controlling program reaches the open port, when that differs from its name.
  std::string ComPeerAddress() const { return comOpenFlag_ ? device_->PeerAddress() : ""; }
  // True once after a new controlling program has taken the far end of the open port.
  bool ComPeerChanged() { return comOpenFlag_ && device_->TakePeerChange(); }

  bool ComOpenFlag() const { return comOpenFlag_; }
  bool ComSending() const { return comSending_; }
  const std::string& ComErrText() const { return comErrText_; }
  std::int16_t ComTotalTimeout() const { return comTotalTimeout_; }
  std::int16_t ComIntervalTimeout() const { return comIntervalTimeout_; }

 private:
  // Closes the open port and resets the state every open starts from.
  void BeginOpen(std::int16_t timeout);
  // Opens the device by name and sets it up, naming the step that failed.
  bool OpenSteps(const std::string& name, std::int32_t baud);

  std::unique_ptr<SerialDevice> device_;
  bool comOpenFlag_ = false;
  bool comSending_ = false;
  std::string comErrText_;
  std::int16_t comTotalTimeout_ = 100;
  std::int16_t comIntervalTimeout_ = 50;
  std::int64_t overflowBytes_ = 0;
};

}  // namespace marlu
