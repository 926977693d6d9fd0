// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A second hold on a connected TCP socket. Qt closes its descriptor as soon as the peer shuts its
// write side, yet the peer may still be reading: through this hold the replies to the lines it
// sent before still reach it, and the connection ends when the hold is let go.

#include <cstdint>
#include <string_view>

namespace marlu {

class SocketHold {
 public:
  // Holds the connection behind `descriptor` (a socket descriptor as Qt gives it); holds nothing
  // when the system refused or `descriptor` is not valid, and then Send fails.
  explicit SocketHold(std::intptr_t descriptor);
  ~SocketHold();
  SocketHold(const SocketHold&) = delete;
  SocketHold& operator=(const SocketHold&) = delete;

  // Sends what the system takes at once; false when it does not take all of it.
  bool Send(std::string_view bytes);

 private:
  std::intptr_t held_ = -1;
};

}  // namespace marlu
