// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has no pseudo-terminals that a controlling program could open as a port.
#include <QSocketNotifier>

#include "endpoints/pty_device.h"

namespace marlu {

PtyDevice::PtyDevice() = default;
PtyDevice::~PtyDevice() = default;

// Opening always fails and names the forms that do work here; no descriptor is ever taken, so
// every other member below reports failure or does nothing.
bool PtyDevice::Open(const std::string& /*name*/) {
  failure_ =
      "pseudo-terminals are not available on Windows; use tcp:PORT, or a pair of virtual COM ports "
      "and COMn";
  return false;
}

bool PtyDevice::GetState() { return false; }
bool PtyDevice::SetState(std::int32_t) { return false; }
bool PtyDevice::SetTimeouts(int, int) { return false; }
void PtyDevice::Purge() {}
// waiting is still set to zero so a caller that reads it after the failure sees no bytes queued.
bool PtyDevice::ClearError(std::int64_t& waiting) {
  waiting = 0;
  return false;
}
bool PtyDevice::WaitForInput(int) { return false; }
bool PtyDevice::Read(char*, std::int64_t) { return false; }
bool PtyDevice::Write(std::string_view) { return false; }
// Nothing was acquired, so there is nothing to release; the default destructor needs no Close.
void PtyDevice::Close() {}
void PtyDevice::Fill() {}
void PtyDevice::Rearm() {}
bool PtyDevice::MakeLink(const std::string&) { return false; }
void PtyDevice::RemoveLink() {}
void PtyDevice::WatchPeers() {}
void PtyDevice::TakePeerEvents() {}
bool PtyDevice::TakePeerChange() { return false; }

}  // namespace marlu
