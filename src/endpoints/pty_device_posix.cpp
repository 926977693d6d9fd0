// SPDX-License-Identifier: GPL-3.0-or-later
// The pseudo-terminal port on POSIX systems.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "endpoints/input_queue.h"
#include "endpoints/pty_device.h"

namespace marlu {
namespace {

using Clock = std::chrono::steady_clock;

std::string Why(const std::string& what) { return what + ": " + std::strerror(errno); }

int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

speed_t SpeedOf(std::int32_t baud) {
  switch (baud) {
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B38400;
  }
}

void SetFlag(int fd, int flag) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | flag); }

}  // namespace

PtyDevice::PtyDevice() = default;

PtyDevice::~PtyDevice() { Close(); }

bool PtyDevice::Open(const std::string& name) {
  Close();
  failure_.clear();
  const std::string link = name.starts_with("pty:") ? name.substr(4) : std::string();
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) {
    failure_ = Why("no pseudo-terminal to be had");
    return false;
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  const char* path = nullptr;
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 || (path = ptsname(master_)) == nullptr) {
    failure_ = Why("the pseudo-terminal could not be set up");
    Close();
    return false;
  }
  slavePath_ = path;
  // Our own hold on the slave end: see the header.
  slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_ < 0) {
    failure_ = Why(slavePath_);
    Close();
    return false;
  }
  SetFlag(master_, O_NONBLOCK);
  // Before anyone can know the path: from here on every peer's open is seen.
  WatchPeers();
  if (!link.empty() && !MakeLink(link)) {
    Close();
    return false;
  }
  notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    const std::size_t before = queue_.size();
    Fill();
    if (queue_.size() == before) notifier_->setEnabled(false);
  });
  return true;
}

void PtyDevice::WatchPeers() {
  peers_ = 0;
  peerChanged_ = false;
  watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_ < 0) return;
  if (inotify_add_watch(watch_, slavePath_.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) <
      0) {
    close(watch_);
    watch_ = -1;
    return;
  }
  watchNotifier_ = std::make_unique<QSocketNotifier>(watch_, QSocketNotifier::Read);
  QObject::connect(watchNotifier_.get(), &QSocketNotifier::activated, watchNotifier_.get(),
                   [this] { TakePeerEvents(); });
}

void PtyDevice::TakePeerEvents() {
  if (watch_ < 0) return;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = read(watch_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event event{};
      std::memcpy(&event, buffer + at, sizeof event);
      at += static_cast<ssize_t>(sizeof event + event.len);
      if ((event.mask & IN_OPEN) != 0) {
        // Another peer: a half line of the one before is not the start of its first line.
        if (peers_++ == 0) peerChanged_ = true;
      }
      if ((event.mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) != 0 && peers_ > 0 && --peers_ == 0) {
        // The last peer has gone: what it did not read was meant for it alone.
        if (slave_ >= 0) tcflush(slave_, TCIFLUSH);
      }
    }
  }
}

bool PtyDevice::TakePeerChange() {
  TakePeerEvents();
  const bool changed = peerChanged_;
  peerChanged_ = false;
  return changed;
}

bool PtyDevice::MakeLink(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    failure_ = path + " exists and is not a symbolic link; it is left alone";
    return false;
  }
  // A link to a pseudo-terminal that is still there is another running program's port (a
  // terminal's node goes once nobody holds its master end): taking it over would leave that
  // program unreachable, and our end would remove the link from under it.
  char target[4096];
  const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  struct stat held {};
  if (n > 0) {
    const std::string to(target, static_cast<std::size_t>(n));
    if (to.rfind("/dev/pts/", 0) == 0 && to != slavePath_ && stat(to.c_str(), &held) == 0 &&
        S_ISCHR(held.st_mode)) {
      failure_ = path + " is the link of a pseudo-terminal in use (" + to +
                 "), held by another program; remove the link if nothing uses it any more";
      return false;
    }
  }
  // Made beside the target and renamed over it, so an old link is replaced in one step.
  const std::string temp = path + ".new-" + std::to_string(getpid());
  unlink(temp.c_str());
  if (symlink(slavePath_.c_str(), temp.c_str()) != 0) {
    failure_ = Why(path);
    return false;
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    failure_ = Why(path);
    unlink(temp.c_str());
    return false;
  }
  linkPath_ = path;
  return true;
}

void PtyDevice::RemoveLink() {
  if (linkPath_.empty()) return;
  // Only while it is still ours: someone may have put another link there meanwhile.
  char target[4096];
  const ssize_t n = readlink(linkPath_.c_str(), target, sizeof target - 1);
  if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == slavePath_) {
    unlink(linkPath_.c_str());
  }
  linkPath_.clear();
}

bool PtyDevice::GetState() {
  termios t{};
  return slave_ >= 0 && tcgetattr(slave_, &t) == 0;
}

bool PtyDevice::SetState(std::int32_t baud) {
  termios t{};
  if (slave_ < 0 || tcgetattr(slave_, &t) != 0) return false;
  // Raw: bytes cross unchanged, no echo, no flow control in either direction. The speed means
  // nothing here, but a peer that asks sees the link's.
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&t, SpeedOf(baud));
  cfsetospeed(&t, SpeedOf(baud));
  return tcsetattr(slave_, TCSANOW, &t) == 0;
}

bool PtyDevice::SetTimeouts(int /*readIntervalMs*/, int totalMs) {
  // Reads never wait here, so only the write time-out matters.
  writeTimeoutMs_ = std::max(1, totalMs);
  return master_ >= 0;
}

void PtyDevice::Purge() {
  if (master_ < 0) return;
  // Only what waits for us: what we wrote is the peer's already, and dropping the rest of a reply
  // it has half read would tear it.
  tcflush(master_, TCIFLUSH);
  queue_.clear();
  Rearm();
}

void PtyDevice::Fill() {
  char buffer[kInputQueueBytes];
  while (master_ >= 0 && queue_.size() < static_cast<std::size_t>(kInputQueueBytes)) {
    const std::size_t room = static_cast<std::size_t>(kInputQueueBytes) - queue_.size();
    const ssize_t n = read(master_, buffer, room);
    if (n > 0) {
      queue_.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // EAGAIN: nothing more. EIO: no peer holds the slave end, which cannot happen while we hold
      // it; either way there is nothing to take now.
      break;
    }
  }
  if (notifier_ && queue_.size() >= static_cast<std::size_t>(kInputQueueBytes)) {
    notifier_->setEnabled(false);
  }
}

void PtyDevice::Rearm() {
  if (notifier_ && queue_.size() < static_cast<std::size_t>(kInputQueueBytes)) {
    notifier_->setEnabled(true);
  }
}

bool PtyDevice::ClearError(std::int64_t& waiting) {
  waiting = 0;
  if (master_ < 0) return false;
  Fill();
  Rearm();
  waiting = static_cast<std::int64_t>(queue_.size());
  return true;
}

bool PtyDevice::WaitForInput(int maxMs) {
  if (master_ < 0) return false;
  Fill();
  Rearm();
  if (!queue_.empty()) return true;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, maxMs));
  for (;;) {
    // Peers that come and go while we wait are seen at once, not after the wait.
    pollfd p[2] = {{master_, POLLIN, 0}, {watch_, POLLIN, 0}};
    const int ready = poll(p, watch_ >= 0 ? 2 : 1, MsLeft(deadline));
    if (ready > 0 && (p[0].revents & POLLIN) != 0) {
      Fill();
      return !queue_.empty();
    }
    if (ready > 0 && (p[1].revents & POLLIN) != 0) {
      TakePeerEvents();
      if (MsLeft(deadline) > 0) continue;
      return false;
    }
    // A terminal that reports a hang-up would end every wait at once; sleep the rest instead.
    if (ready > 0) poll(nullptr, 0, MsLeft(deadline));
    return false;
  }
}

bool PtyDevice::Read(char* buffer, std::int64_t count) {
  if (master_ < 0 || count < 0 || static_cast<std::size_t>(count) > queue_.size()) return false;
  const auto n = static_cast<std::size_t>(count);
  queue_.copy(buffer, n);
  queue_.erase(0, n);
  Rearm();
  return true;
}

bool PtyDevice::Write(std::string_view bytes) {
  if (master_ < 0) return false;
  // Opens and closes up to now decide who this is for.
  TakePeerEvents();
  // Nobody has the terminal open: the bytes go nowhere, as on a cable with nothing at its end.
  if (watch_ >= 0 && peers_ == 0) return true;
  const auto deadline = Clock::now() + std::chrono::milliseconds(writeTimeoutMs_);
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    // The terminal is full: no peer reads. What it does not take in time is dropped.
    const int left = MsLeft(deadline);
    if (left == 0) return false;
    pollfd p{master_, POLLOUT, 0};
    poll(&p, 1, left);
  }
  return true;
}

void PtyDevice::Close() {
  notifier_.reset();
  // Before our own descriptor of the slave end is closed, which the watch would count.
  watchNotifier_.reset();
  if (watch_ >= 0) close(watch_);
  watch_ = -1;
  peers_ = 0;
  RemoveLink();
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  slave_ = -1;
  master_ = -1;
  queue_.clear();
}

}  // namespace marlu
