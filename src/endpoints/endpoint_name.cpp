// SPDX-License-Identifier: GPL-3.0-or-later
#include "endpoints/endpoint_name.h"

#include <QHostAddress>
#include <QString>
#include <algorithm>

#include "common/numtext.h"
#include "platform/qt_utf8.h"

namespace marlu {
namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only one to five decimal digits up to 65535 pass: "080" gives 80, while "65536" has five digits
// but fails the range check.
std::optional<std::uint16_t> ReadPort(std::string_view text) {
  // Strict first: the shared reader would make "50x0" port 50 and "" port 0, any free port.
  if (!AllDigits(text) || text.size() > 5) return std::nullopt;
  const double value = ReadDecimal(text);
  if (value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// `text` in double quotes, followed by `what`.
std::string Said(std::string_view text, std::string_view what) {
  std::string s = "\"";
  s.append(text).append("\"").append(what);
  return s;
}

bool IsDevicePath(std::string_view text) {
#ifdef _WIN32
  // On Windows a device path needs at least one character after the four-character device prefix;
  // elsewhere any absolute path longer than "/" counts.
  return text.starts_with("\\\\.\\") && text.size() > 4;
#else
  return text.size() > 1 && text.front() == '/';
#endif
}

std::optional<Endpoint> Com(std::string_view text, std::string& error) {
  // Exactly one digit from 1 to 9 must follow "COM", so "COM0", "COM10" and "COM" alone all get
  // the same message.
  const std::string_view number = text.substr(3);
  if (number.size() == 1 && number[0] >= '1' && number[0] <= '9') {
    Endpoint e;
    e.kind = Endpoint::Kind::Com;
    e.com = number[0] - '0';
    return e;
  }
  error = Said(text, ": the COM ports are COM1 to COM9");
  return std::nullopt;
}

std::optional<Endpoint> Tcp(std::string_view text, std::string& error) {
  std::string_view rest = text.substr(4);
  Endpoint e;
  e.kind = Endpoint::Kind::Tcp;
  e.address = "127.0.0.1";
  std::string_view portText = rest;
  // The last colon splits address from port, so "tcp:[::1]:80" gives "[::1]" and "80", and an
  // unbracketed "tcp:::1:80" also gives "::1"; with no colon the whole rest is the port and the
  // address stays 127.0.0.1.
  const std::size_t colon = rest.rfind(':');
  if (colon != std::string_view::npos) {
    std::string_view address = rest.substr(0, colon);
    portText = rest.substr(colon + 1);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
      address = address.substr(1, address.size() - 2);
    }
    if (address == "localhost") address = "127.0.0.1";
    const QString q = Q(address);
    QHostAddress parsed;
    // An empty address, as in "tcp::80", is refused before QHostAddress is asked.
    if (address.empty() || !parsed.setAddress(q)) {
      error = Said(text, ": ") +
              Said(address, " is not an IP address (such as 127.0.0.1, 0.0.0.0 or ::1)");
      return std::nullopt;
    }
    // Kept without brackets and with "localhost" already turned into 127.0.0.1.
    e.address = std::string(address);
  }
  const std::optional<std::uint16_t> port = ReadPort(portText);
  if (!port) {
    error = Said(text, ": the port must be a number from 0 to 65535");
    return std::nullopt;
  }
  e.port = *port;
  return e;
}

}  // namespace

std::optional<Endpoint> ParseEndpoint(std::string_view text, std::string& error) {
  error.clear();
  // The prefix forms are tried before the device path test, so any name starting with "COM" is
  // judged only as a COM port.
  if (text.starts_with("COM")) return Com(text, error);
  if (text.starts_with("tcp:")) return Tcp(text, error);
  if (text == "pty" || text.starts_with("pty:")) {
    Endpoint e;
    e.kind = Endpoint::Kind::Pty;
    // "pty" leaves the path empty, meaning no link; "pty:" alone is refused; anything longer is
    // the link path, so "pty:/tmp/robot" gives "/tmp/robot".
    if (text.size() > 4) {
      e.path = std::string(text.substr(4));
    } else if (text.size() == 4) {
      error = "\"pty:\" needs the path of the link to make, as in pty:/tmp/robot";
      return std::nullopt;
    }
    return e;
  }
  if (IsDevicePath(text)) {
    Endpoint e;
    e.kind = Endpoint::Kind::Device;
    e.path = std::string(text);
    return e;
  }
  error = Said(text, " is not a port: use ").append(kEndpointForms);
  return std::nullopt;
}

}  // namespace marlu
