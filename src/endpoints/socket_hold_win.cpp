// SPDX-License-Identifier: GPL-3.0-or-later
// The socket hold on Windows is not built yet: without it, a peer that shuts its write side gets
// no reply to its last lines.
#include "endpoints/socket_hold.h"

namespace marlu {

SocketHold::SocketHold(std::intptr_t /*descriptor*/) {}

SocketHold::~SocketHold() = default;

bool SocketHold::Send(std::string_view /*bytes*/) { return false; }

}  // namespace marlu
