// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/robot_com2.h"

#include <array>
#include <cassert>

#include "common/numtext.h"

namespace marlu {
namespace {

// The error texts are fixed, misspellings included.
constexpr std::array<const char*, 11> kComErrors = {
    "Failed to Open COM Port.",      // 0
    "COM Port isn't Open.",          // 1
    "Failed to GetCommState.",       // 2
    "Failed to SetCommState.",       // 3
    "Failed to SetCommTimeouts.",    // 4
    "Now Recieving.",                // 5
    "Failed to Send.",               // 6
    "Failed to Recieve.",            // 7
    "Failed to ClearCommError.",     // 8
    "Failed to PurgeComm.",          // 9
    "Failed to GetCommProperties.",  // 10
};

// A queue this long between two reads means the pump fell behind; the burst is dropped whole.
constexpr std::int64_t kOverflow = 256;

}  // namespace

RobotCom2::RobotCom2(std::unique_ptr<SerialDevice> device) : device_(std::move(device)) {
  assert(device_);
}

RobotCom2::~RobotCom2() { CloseCom(); }

bool RobotCom2::OpenCom(std::int16_t port, std::int32_t baud, std::int16_t timeout) {
  BeginOpen(timeout);
  if (port < 1 || port > 9) {
    SetComError(0);
    return false;
  }
  return OpenSteps("COM" + NumText(port), baud);
}

bool RobotCom2::OpenPort(std::string_view name, std::int32_t baud, std::int16_t timeout) {
  BeginOpen(timeout);
  return OpenSteps(std::string(name), baud);
}

void RobotCom2::BeginOpen(std::int16_t timeout) {
  if (comOpenFlag_) device_->Close();
  comOpenFlag_ = false;
  comErrText_.clear();
  comTotalTimeout_ = timeout >= 1 ? timeout : 100;
  comIntervalTimeout_ = 50;
}

bool RobotCom2::OpenSteps(const std::string& name, std::int32_t baud) {
  if (!device_->Open(name)) {
    SetComError(0);
    return false;
  }
  if (!device_->GetState()) {
    SetComError(2);
    device_->Close();
    return false;
  }
  if (!device_->SetState(baud)) {
    SetComError(3);
    device_->Close();
    return false;
  }
  if (!device_->SetTimeouts(comIntervalTimeout_, comTotalTimeout_)) {
    SetComError(4);
    device_->Close();
    return false;
  }
  // Whatever the other end sent before we were listening belongs to no line of ours.
  device_->Purge();
  comOpenFlag_ = true;
  return true;
}

void RobotCom2::CloseCom() {
  if (!comOpenFlag_) return;
  device_->Close();
  comOpenFlag_ = false;
}

void RobotCom2::SendCom(std::string_view text) {
  if (!comOpenFlag_) {
    SetComError(1);
    return;
  }
  if (comSending_) {
    SetComError(5);
    return;
  }
  comErrText_.clear();
  comSending_ = true;
  std::int64_t waiting = 0;
  // A pending line error would block the write; report it but try anyway.
  if (!device_->ClearError(waiting)) SetComError(8);
  if (!device_->Write(text)) SetComError(6);
  comSending_ = false;
}

std::string RobotCom2::RecvCom() {
  std::int64_t count = 0;
  // Called many times a second, also with the port closed: a failure here just means nothing came.
  if (!device_->ClearError(count)) count = 0;
  if (count <= 0) return {};
  if (count >= kOverflow) {
    device_->Purge();
    overflowBytes_ += count;
    return {};
  }
  std::string bytes(static_cast<std::size_t>(count), '\0');
  if (!device_->Read(bytes.data(), count)) {
    SetComError(7);
    return {};
  }
  return bytes;
}

void RobotCom2::SetComError(std::int16_t code) {
  if (code < 0 || code >= static_cast<std::int16_t>(kComErrors.size())) return;
  comErrText_ = kComErrors[static_cast<std::size_t>(code)];
}

std::int64_t RobotCom2::ComInQueue() {
  if (!comOpenFlag_) return 0;
  std::int64_t waiting = 0;
  if (!device_->ClearError(waiting)) return 0;
  return waiting;
}

bool RobotCom2::WaitComInput(int maxMs) {
  if (!comOpenFlag_) return false;
  return device_->WaitForInput(maxMs);
}

}  // namespace marlu
