// SPDX-License-Identifier: GPL-3.0-or-later
// The socket hold on POSIX systems: a duplicate descriptor.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "endpoints/socket_hold.h"

namespace marlu {

SocketHold::SocketHold(std::intptr_t descriptor) {
  if (descriptor < 0) return;
  held_ = fcntl(static_cast<int>(descriptor), F_DUPFD_CLOEXEC, 0);
}

SocketHold::~SocketHold() {
  if (held_ >= 0) close(static_cast<int>(held_));
}

bool SocketHold::Send(std::string_view bytes) {
  if (held_ < 0) return false;
  while (!bytes.empty()) {
    // Never waits: a peer that does not read loses the reply, as on a serial line.
    const ssize_t n =
        send(static_cast<int>(held_), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace marlu
