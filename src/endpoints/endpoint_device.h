// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device behind the link's port module: opens each name on the device that serves it. "COMn"
// from the port list and device paths go to Qt Serial Port, "pty" and "pty:PATH" to a
// pseudo-terminal of our own, "tcp:..." to a listening socket; every other call goes to the device
// that is open.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "link/serial_device.h"

namespace marlu {

class EndpointDevice : public SerialDevice {
 public:
  // `programFolder` (UTF-8) is where "COMn" links are looked for.
  explicit EndpointDevice(const std::string& programFolder);
  ~EndpointDevice() override;
  EndpointDevice(const EndpointDevice&) = delete;
  EndpointDevice& operator=(const EndpointDevice&) = delete;

  bool Open(const std::string& name) override;
  bool GetState() override { return active_->GetState(); }
  bool SetState(std::int32_t baud) override { return active_->SetState(baud); }
  bool SetTimeouts(int readIntervalMs, int totalMs) override {
    return active_->SetTimeouts(readIntervalMs, totalMs);
  }
  void Purge() override { active_->Purge(); }
  bool ClearError(std::int64_t& waiting) override { return active_->ClearError(waiting); }
  bool WaitForInput(int maxMs) override { return active_->WaitForInput(maxMs); }
  bool Read(char* buffer, std::int64_t count) override { return active_->Read(buffer, count); }
  bool Write(std::string_view bytes) override { return active_->Write(bytes); }
  void Close() override;
  std::string OpenFailure() const override { return failure_; }
  std::string PeerAddress() const override { return active_->PeerAddress(); }
  bool TakePeerChange() override { return active_->TakePeerChange(); }

 private:
  std::unique_ptr<SerialDevice> serial_;
  // A pseudo-terminal or a socket, made for the open that asked for it.
  std::unique_ptr<SerialDevice> other_;
  SerialDevice* active_;
  std::string failure_;
};

}  // namespace marlu
