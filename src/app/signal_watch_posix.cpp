// SPDX-License-Identifier: GPL-3.0-or-later
// The signal watch on POSIX systems: a socket pair and sigaction.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cassert>
#include <cerrno>

#include "app/signal_watch.h"

namespace marlu {
namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

// The handler can reach nothing but a global; it is set while a watch exists and read only by the
// handler.
volatile sig_atomic_t gWriteFd = -1;

void OnSignal(int signal) {
  const int saved = errno;
  const auto number = static_cast<unsigned char>(signal);
  // A full pair means earlier signals are still waiting to be handled; this one adds nothing.
  [[maybe_unused]] const ssize_t n = write(gWriteFd, &number, 1);
  errno = saved;
}

}  // namespace

struct SignalWatch::Impl {
  std::function<void(int)> onSignal;
  int fds[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier;
  std::array<struct sigaction, kSignals.size()> previous{};
  struct sigaction previousPipe {};
  bool ok = false;
};

SignalWatch::SignalWatch(std::function<void(int signal)> onSignal)
    : impl_(std::make_unique<Impl>()) {
  assert(gWriteFd == -1 && "one signal watch at a time");
  Impl& d = *impl_;
  d.onSignal = std::move(onSignal);
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, d.fds) != 0) return;
  gWriteFd = d.fds[0];

  d.notifier = std::make_unique<QSocketNotifier>(d.fds[1], QSocketNotifier::Read);
  QObject::connect(d.notifier.get(), &QSocketNotifier::activated, d.notifier.get(), [this] {
    unsigned char numbers[16];
    ssize_t n;
    while ((n = read(impl_->fds[1], numbers, sizeof numbers)) > 0) {
      for (ssize_t i = 0; i < n; ++i) impl_->onSignal(numbers[i]);
    }
  });

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], &action, &d.previous[i]);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &d.previousPipe);
  d.ok = true;
}

void SignalWatch::IgnoreFromNowOn() {
  Impl& d = *impl_;
  if (!d.ok) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // What the destructor puts back, too.
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], &ignore, nullptr);
    d.previous[i] = ignore;
  }
}

SignalWatch::~SignalWatch() {
  Impl& d = *impl_;
  if (d.ok) {
    for (std::size_t i = 0; i < kSignals.size(); ++i)
      sigaction(kSignals[i], &d.previous[i], nullptr);
    sigaction(SIGPIPE, &d.previousPipe, nullptr);
  }
  d.notifier.reset();
  gWriteFd = -1;
  for (int fd : d.fds) {
    if (fd >= 0) close(fd);
  }
}

bool SignalWatch::Ok() const { return impl_->ok; }

}  // namespace marlu
