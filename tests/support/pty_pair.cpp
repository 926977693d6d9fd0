// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/deadline.h"

namespace marlu::testing {
namespace {

// Raw mode turns off echo and line editing, so bytes pass through unchanged. VMIN and VTIME of 0
// let a read return at once with whatever is queued.
bool MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

bool WriteAll(int fd, std::string_view bytes) {
  if (fd < 0) return false;
  // The whole write, however many parts it takes, has five seconds.
  const Deadline deadline(5000);
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    // A full buffer (EAGAIN) or a write of nothing leads to a wait until the descriptor can take
    // more; other errors end the write.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd p{fd, POLLOUT, 0};
    // Once the time is up the write fails, even though part of the bytes may already have been
    // written.
    if (deadline.MsLeft() == 0) return false;
    poll(&p, 1, deadline.MsLeft());
  }
  return true;
}

// Returns at most `count` bytes; it returns fewer when `waitMs` runs out, the other end closes, or
// a read fails.
std::string ReadSome(int fd, std::size_t count, int waitMs) {
  std::string got;
  if (fd < 0) return got;
  const Deadline deadline(waitMs);
  char buf[4096];
  while (got.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, deadline.MsLeft()) <= 0) break;
    // The read size is capped, so nothing past `count` is taken from the descriptor.
    ssize_t n = read(fd, buf, std::min(sizeof buf, count - got.size()));
    if (n > 0) {
      got.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;
    }
  }
  return got;
}

// However long the other end keeps talking, draining ends after this; the caller's checks of what
// came then fail.
constexpr int kDrainLimitMs = 60000;

// Reads until `quietMs` passes with nothing new, or until kDrainLimitMs is reached overall, and
// returns everything that came.
std::string DrainQuiet(int fd, int quietMs) {
  std::string got;
  if (fd < 0) return got;
  const Deadline deadline(kDrainLimitMs);
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, deadline.Cap(quietMs)) <= 0) break;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;
    }
  }
  return got;
}

}  // namespace

PtyPair::PtyPair() {
  // The usual sequence: open a master, grant and unlock its slave, then get the slave's name. Any
  // failure leaves master_ at -1.
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) return;
  const char* name = nullptr;
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 || (name = ptsname(master_)) == nullptr) {
    close(master_);
    master_ = -1;
    return;
  }
  slavePath_ = name;
  // The slave stays open on the test's side, which SlaveQueued needs to count the bytes waiting
  // there.
  slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (slave_ < 0 || !MakeRaw(slave_) || !MakeRaw(master_)) {
    HangUp();
    if (slave_ >= 0) close(slave_);
    slave_ = -1;
    return;
  }
  // The master becomes non-blocking, so the reads and writes here wait only in poll, under their
  // deadlines.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
  HangUp();
  if (slave_ >= 0) close(slave_);
}

bool PtyPair::LinkAs(const std::string& folder, int n) const {
  // With n = 3, the folder gets "COM3", pointing at the slave's path (such as "/dev/pts/N").
  return PlaceLink(folder, "COM" + std::to_string(n), slavePath_);
}

bool PtyPair::Write(std::string_view bytes) { return WriteAll(master_, bytes); }

std::size_t PtyPair::TryWrite(std::string_view bytes) {
  if (master_ < 0 || bytes.empty()) return 0;
  ssize_t n = write(master_, bytes.data(), bytes.size());
  // A single write: the number of bytes taken, or 0 when the buffer is full or the write failed.
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::string PtyPair::Read(std::size_t count, int waitMs) {
  return ReadSome(master_, count, waitMs);
}

std::string PtyPair::Drain(int quietMs) { return DrainQuiet(master_, quietMs); }

int PtyPair::SlaveQueued() const {
  int n = 0;
  // Counts the bytes from the master still unread on the slave; -1 when the slave is not open or
  // the query fails.
  if (slave_ < 0 || ioctl(slave_, FIONREAD, &n) != 0) return -1;
  return n;
}

bool PtyPair::WaitSlaveQueued(int count, int waitMs) const {
  const Deadline deadline(waitMs);
  for (;;) {
    // Only an exact count ends the wait; a queue holding more bytes keeps waiting until the
    // deadline.
    if (SlaveQueued() == count) return true;
    if (deadline.MsLeft() == 0) return false;
    // The kernel hands bytes from the master to the slave's queue in its own time.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void PtyPair::HangUp() {
  // Closing the master hangs up the terminal for whoever holds the slave; master_ set to -1 makes
  // a second call harmless.
  if (master_ >= 0) close(master_);
  master_ = -1;
}

TerminalPeer::TerminalPeer(const std::string& path) {
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // A terminal that cannot be made raw is closed again, so fd_ is -1 and Write, Read and Drain do
  // nothing.
  if (fd_ >= 0 && !MakeRaw(fd_)) Close();
}

TerminalPeer::~TerminalPeer() { Close(); }

bool TerminalPeer::Write(std::string_view bytes) { return WriteAll(fd_, bytes); }

std::string TerminalPeer::Read(std::size_t count, int waitMs) {
  return ReadSome(fd_, count, waitMs);
}

std::string TerminalPeer::Drain(int quietMs) { return DrainQuiet(fd_, quietMs); }

void TerminalPeer::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool PlaceLink(const std::string& folder, const std::string& name, const std::string& target) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path link = fs::path(folder) / name;
  // create_symlink fails when the name already exists, so any old link is removed first. An error
  // from that removal is left to create_symlink, which then sets or clears `ec`.
  fs::remove(link, ec);
  fs::create_symlink(target, link, ec);
  return !ec;
}

long long ResidentBytes() {
  // statm: total and resident size, in pages.
  std::ifstream statm("/proc/self/statm");
  long long size = 0;
  long long resident = -1;
  if (!(statm >> size >> resident)) return -1;
  // Pages times the page size: 1000 resident pages of 4096 bytes give 4096000.
  return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace marlu::testing
