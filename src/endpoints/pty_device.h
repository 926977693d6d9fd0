// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pseudo-terminal of the program's own as the port: the program keeps the master end, and the
// controlling program opens the slave end by its path (/dev/pts/N), as it would open a serial port.
// "pty:PATH" also puts a symbolic link to the slave end at PATH, removed when the port closes.
//
// The program keeps a descriptor of the slave end open too, so the terminal lives on while no peer
// has it open (otherwise the master end reads EIO until one comes) and keeps the raw settings
// between peers. Since the terminal never hangs up while we hold it, the program watches the slave
// end's path for opens and closes: when the last peer has closed it, the replies it did not read
// are discarded and what is written until the next peer opens it goes nowhere, so a new peer never
// reads what was meant for the one before. Pseudo-terminals exist on POSIX systems only; elsewhere
// opening one fails and says so.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "link/serial_device.h"

class QSocketNotifier;

namespace marlu {

class PtyDevice : public SerialDevice {
 public:
  PtyDevice();
  ~PtyDevice() override;
  PtyDevice(const PtyDevice&) = delete;
  PtyDevice& operator=(const PtyDevice&) = delete;

  // `name` is "pty" or "pty:PATH".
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
  // The slave end's path.
  std::string PeerAddress() const override { return master_ >= 0 ? slavePath_ : ""; }
  bool TakePeerChange() override;

 private:
  // Takes what the terminal holds into the input queue, up to its bound.
  void Fill();
  // The notifier wakes the event loop when input comes. It is paused while the queue is full and
  // after a wake-up that brought nothing, so a terminal that stays readable cannot make the loop
  // spin; any call of the link's looks again.
  void Rearm();
  bool MakeLink(const std::string& path);
  void RemoveLink();
  // Starts watching the slave end's path for peers that open and close it.
  void WatchPeers();
  // Takes the opens and closes seen since the last call.
  void TakePeerEvents();

  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::string linkPath_;
  std::string failure_;
  std::string queue_;
  int writeTimeoutMs_ = 100;
  std::unique_ptr<QSocketNotifier> notifier_;
  // The watch on the slave end's path (-1 without one: then every write goes to the terminal),
  // and how many peers have it open.
  int watch_ = -1;
  int peers_ = 0;
  bool peerChanged_ = false;
  std::unique_ptr<QSocketNotifier> watchNotifier_;
};

}  // namespace marlu
