// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has no SIGTERM or SIGHUP to watch; Ctrl-C in a console ends the program at once, and
// closing the window is the clean way to end it.
#include "app/signal_watch.h"

namespace marlu {

struct SignalWatch::Impl {};

SignalWatch::SignalWatch(std::function<void(int)>) : impl_(std::make_unique<Impl>()) {}
SignalWatch::~SignalWatch() = default;
bool SignalWatch::Ok() const { return false; }
void SignalWatch::IgnoreFromNowOn() {}

}  // namespace marlu
