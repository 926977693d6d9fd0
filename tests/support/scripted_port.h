// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A port whose input the test scripts: what waits is what the test put in `input`, and everything
// written is kept in `output`.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "link/serial_device.h"

namespace marlu::testing {

// Every state, timeout and close call succeeds and does nothing; the test drives the port only
// through `input`, which reads take from the front, and through the failure and peer fields.
class ScriptedPort : public SerialDevice {
 public:
  std::string input;
  std::string output;
  int reads = 0;
  std::string opened;
  bool openFails = false;
  std::string peerAddress;
  bool peerChanged = false;
  bool Open(const std::string& name) override {
    opened = name;
    return !openFails;
  }
  bool GetState() override { return true; }
  bool SetState(std::int32_t) override { return true; }
  bool SetTimeouts(int, int) override { return true; }
  void Purge() override { input.clear(); }
  // Each call adds one to `reads` and reports how many scripted bytes wait; with "abc" in `input`,
  // `waiting` becomes 3.
  bool ClearError(std::int64_t& waiting) override {
    ++reads;
    waiting = static_cast<std::int64_t>(input.size());
    return true;
  }
  bool WaitForInput(int) override { return !input.empty(); }
  // Takes `count` bytes from the front of `input`: with "abcd" and a count of 2, the buffer gets
  // "ab" and "cd" stays for the next read.
  bool Read(char* buffer, std::int64_t count) override {
    input.copy(buffer, static_cast<std::size_t>(count));
    input.erase(0, static_cast<std::size_t>(count));
    return true;
  }
  bool Write(std::string_view bytes) override {
    output += bytes;
    return true;
  }
  void Close() override {}
  std::string OpenFailure() const override { return openFails ? "busy port" : ""; }
  std::string PeerAddress() const override { return peerAddress; }
  // Reports a set change once and clears it, so the next call returns false until the test sets
  // `peerChanged` again.
  bool TakePeerChange() override { return std::exchange(peerChanged, false); }
};

}  // namespace marlu::testing
