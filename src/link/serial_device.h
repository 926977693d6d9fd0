// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One serial port, as the port module needs it. Each call mirrors one step of opening, using and
// closing a port, so the module can name the step that failed. Implemented with Qt Serial Port in
// endpoints/qt_serial_device.h; endpoints/endpoint_device.h adds a pseudo-terminal and a TCP
// socket behind the same calls.

#include <cstdint>
#include <string>
#include <string_view>

namespace marlu {

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // Open the port exclusively for reading and writing: "COMn" as the port list names it, or an
  // endpoint named on the command line. False when it is absent or held.
  virtual bool Open(const std::string& comName) = 0;
  // Read the current settings from the driver.
  virtual bool GetState() = 0;
  // Baud rate, 8 data bits, no parity, 1 stop bit, no flow control, no character replacement.
  virtual bool SetState(std::int32_t baud) = 0;
  // Read interval and total time-outs, write total time-out.
  virtual bool SetTimeouts(int readIntervalMs, int totalMs) = 0;
  // Drop what waits in both directions.
  virtual void Purge() = 0;
  // Clear a pending line error and report how many bytes wait in the input queue. Never waits, and
  // is cheap enough to be called thousands of times a second. False when the port is closed or
  // has stopped working; `waiting` is then 0.
  virtual bool ClearError(std::int64_t& waiting) = 0;
  // Sleep until input is waiting or `maxMs` have passed, without processing window events (the
  // drawing code waits here for its display slot). True when input is waiting; false at once when
  // the port is closed or has stopped working.
  virtual bool WaitForInput(int maxMs) = 0;
  // Read exactly `count` bytes that are already waiting.
  virtual bool Read(char* buffer, std::int64_t count) = 0;
  // Write all bytes, within the write time-out. Bytes not taken by then are dropped, not sent
  // later.
  virtual bool Write(std::string_view bytes) = 0;
  virtual void Close() = 0;

  // Why the last Open failed, in words for the person who named the port; empty when the device
  // cannot tell.
  virtual std::string OpenFailure() const { return {}; }
  // Where the controlling program reaches the open port when that is not the name it was opened
  // by: the path of a pseudo-terminal, the address of a listening socket. Empty otherwise.
  virtual std::string PeerAddress() const { return {}; }
  // True once after a new controlling program has taken the far end (a new network connection):
  // text that came before belongs to the one that left. A serial line cannot tell, and never says.
  virtual bool TakePeerChange() { return false; }
};

}  // namespace marlu
