// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real pseudo-terminal pair standing in for a serial cable: the program under test opens the
// slave end through a "COMn" link in its folder, the test plays the controlling program on the
// master end. With program_process.cpp, the only files of the tests that speak POSIX.

#include <cstddef>
#include <string>
#include <string_view>

namespace marlu::testing {

class PtyPair {
 public:
  // Both ends are raw, so no line discipline turns CR into LF, eats XON/XOFF or echoes.
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool Ok() const { return master_ >= 0 && slave_ >= 0; }
  const std::string& SlavePath() const { return slavePath_; }
  // The test's own descriptor of the slave end, for watching it become readable.
  int SlaveFd() const { return slave_; }

  // Makes `folder`/COM`n` a link to the slave end, replacing an older entry of that name.
  bool LinkAs(const std::string& folder, int n) const;

  // Writes all bytes to the master end; false when it cannot within a few seconds.
  bool Write(std::string_view bytes);
  // Writes what the cable takes at once, without waiting; returns how many bytes that was.
  std::size_t TryWrite(std::string_view bytes);
  // Reads from the master end until `count` bytes have come or `waitMs` have passed.
  std::string Read(std::size_t count, int waitMs);
  // Reads from the master end until nothing more comes for `quietMs` (60 s at most in all).
  std::string Drain(int quietMs);

  // Bytes waiting in the slave end's input queue: sent by the test, not yet taken by the port.
  int SlaveQueued() const;
  // Waits until the slave end's input queue holds `count` bytes, at most `waitMs`.
  bool WaitSlaveQueued(int count, int waitMs) const;

  // The controlling program goes away: the master end is closed and the slave end hung up.
  void HangUp();

 private:
  int master_ = -1;
  // Kept open so the test can look at the slave's input queue and the terminal stays set up
  // between the program's opens.
  int slave_ = -1;
  std::string slavePath_;
};

// The controlling program's end of a terminal that the program under test made (its "pty"
// endpoint): opens the path as a serial port, raw.
class TerminalPeer {
 public:
  explicit TerminalPeer(const std::string& path);
  ~TerminalPeer();
  TerminalPeer(const TerminalPeer&) = delete;
  TerminalPeer& operator=(const TerminalPeer&) = delete;

  bool Ok() const { return fd_ >= 0; }
  // Writes all bytes; false when it cannot within a few seconds.
  bool Write(std::string_view bytes);
  // Reads until `count` bytes have come or `waitMs` have passed.
  std::string Read(std::size_t count, int waitMs);
  // Reads until nothing more comes for `quietMs` (60 s at most in all).
  std::string Drain(int quietMs);
  void Close();

 private:
  int fd_ = -1;
};

// Makes `folder`/`name` a link to `target`, which need not exist.
bool PlaceLink(const std::string& folder, const std::string& name, const std::string& target);

// This process's resident memory in bytes (from /proc/self/statm); -1 when it cannot be read.
long long ResidentBytes();

}  // namespace marlu::testing
