// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A deterministic toolkit for unit tests: a clock the test advances, an event pump that runs queued
// work and, while RunTimer is enabled, its tick handler.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/toolkit.h"

namespace marlu::testing {

class FakeToolkit : public ToolkitServices {
 public:
  std::uint32_t now = 0;
  std::vector<std::string> messages;
  bool ended = false;
  bool runTimer = false;
  bool shutdown = false;
  int processCount = 0;
  int waitCount = 0;
  // Plain sleeps (no event processing) and their total length; each advances the clock.
  int sleepCount = 0;
  std::uint32_t sleptMs = 0;
  // RunTimer's tick; called by every round of event processing while the timer is enabled.
  std::function<void()> onTick;

  // Queue work to run in the next round of event processing.
  void Post(std::function<void()> work) { queue_.push_back(std::move(work)); }

  void ProcessEvents() override {
    ++processCount;
    std::deque<std::function<void()>> work;
    work.swap(queue_);
    for (auto& w : work) w();
    if (runTimer && onTick) onTick();
  }
  void WaitForEvents(std::uint32_t) override {
    ++waitCount;
    ProcessEvents();
  }
  std::uint32_t NowMs() override { return now; }
  void SleepMs(std::uint32_t ms) override {
    ++sleepCount;
    sleptMs += ms;
    now += ms;
  }
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void EndProgram() override { ended = true; }
  bool RunTimerEnabled() const override { return runTimer; }
  void SetRunTimerEnabled(bool enabled) override { runTimer = enabled; }
  bool ShutdownRequested() const override { return shutdown; }

 private:
  std::deque<std::function<void()>> queue_;
};

}  // namespace marlu::testing
