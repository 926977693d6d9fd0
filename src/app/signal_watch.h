// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGINT, SIGTERM and SIGHUP, delivered as calls from the event loop: the handler itself only
// writes the signal's number into a socket pair, whose other end a socket notifier watches. While
// a watch exists, SIGPIPE is ignored, so a write to a peer or pipe that went away fails instead of
// ending the program. Further signals are delivered the same way, so a second Ctrl-C cannot cut
// short the orderly end that the first one started (SIGKILL still stops a program that hangs).

#include <functional>
#include <memory>

namespace marlu {

class SignalWatch {
 public:
  // At most one watch at a time. `onSignal` gets the signal's number.
  explicit SignalWatch(std::function<void(int signal)> onSignal);
  // Puts back what was there before.
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Whether the signals are watched (the socket pair and the handlers could be set up).
  bool Ok() const;

  // The program is ending: from now on the signals are ignored, also once the watch is gone, so
  // they cannot cut short what is still to be written.
  void IgnoreFromNowOn();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace marlu
