// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names of the ports the link can open: "COM1" to "COM9" as the port list has them, a device
// path, a pseudo-terminal of our own ("pty", "pty:PATH") and a TCP socket that a controlling
// program connects to ("tcp:PORT", "tcp:ADDRESS:PORT").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marlu {

struct Endpoint {
  enum class Kind { Com, Device, Pty, Tcp };
  Kind kind = Kind::Com;
  // Com: the port number, 1 to 9.
  int com = 0;
  // Device: the device's path. Pty: where to put a symbolic link to the terminal (empty: none).
  std::string path;
  // Tcp: the address to listen on, as written ("127.0.0.1" when none was given; IPv6 without
  // brackets), and the port (0: any free one).
  std::string address;
  std::uint16_t port = 0;
};

// The forms, for messages.
inline constexpr std::string_view kEndpointForms =
    "COM1 to COM9, a device path such as /dev/ttyUSB0, pty, pty:PATH, tcp:PORT or "
    "tcp:ADDRESS:PORT";

// Reads an endpoint name strictly: a name that is not exactly one of the forms gives nothing, and
// `error` says what is wrong with it.
std::optional<Endpoint> ParseEndpoint(std::string_view text, std::string& error);

}  // namespace marlu
