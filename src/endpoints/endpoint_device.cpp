// SPDX-License-Identifier: GPL-3.0-or-later
#include "endpoints/endpoint_device.h"

#include "endpoints/endpoint_name.h"
#include "endpoints/pty_device.h"
#include "endpoints/qt_serial_device.h"
#include "endpoints/tcp_device.h"

namespace marlu {

// The serial device is made once and never replaced, so active_ always has a device to forward to,
// even before the first Open and after every Close.
EndpointDevice::EndpointDevice(const std::string& programFolder)
    : serial_(std::make_unique<QtSerialDevice>(programFolder)), active_(serial_.get()) {}

EndpointDevice::~EndpointDevice() { Close(); }

bool EndpointDevice::Open(const std::string& name) {
  // Closing first destroys any pseudo-terminal or socket of the previous open and points active_
  // back at the serial device, so a name that fails to parse leaves the serial device active.
  Close();
  failure_.clear();
  std::string error;
  const std::optional<Endpoint> endpoint = ParseEndpoint(name, error);
  if (!endpoint) {
    failure_ = error;
    return false;
  }
  switch (endpoint->kind) {
    case Endpoint::Kind::Com:
    case Endpoint::Kind::Device:
      active_ = serial_.get();
      break;
    case Endpoint::Kind::Pty:
      other_ = std::make_unique<PtyDevice>();
      active_ = other_.get();
      break;
    case Endpoint::Kind::Tcp:
      other_ = std::make_unique<TcpDevice>();
      active_ = other_.get();
      break;
  }
  // The whole name goes to the chosen device, not the parsed parts, so each device reads its own
  // form again.
  const bool opened = active_->Open(name);
  if (!opened) failure_ = active_->OpenFailure();
  return opened;
}

void EndpointDevice::Close() {
  active_->Close();
  // A pseudo-terminal or a socket lives only as long as its link.
  active_ = serial_.get();
  // active_ is moved off other_ before the reset, so it never points at a destroyed device.
  other_.reset();
}

}  // namespace marlu
