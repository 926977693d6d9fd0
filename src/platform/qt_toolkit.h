// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The toolkit services on Qt: the event pump, the clock, message boxes, RunTimer and the shutdown
// signal that every nested loop checks.

#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "common/toolkit.h"

class QMessageBox;

namespace marlu {

inline constexpr const char* kProgramTitle = "Sim-Marlu";

class QtToolkit : public ToolkitServices {
 public:
  QtToolkit();

  void ProcessEvents() override;
  void WaitForEvents(std::uint32_t maxMs) override;
  std::uint32_t NowMs() override;
  void SleepMs(std::uint32_t ms) override;
  void ShowMessage(std::string_view text) override;
  void ShowBoxOnly(std::string_view text) override;
  void EndProgram() override;
  bool RunTimerEnabled() const override;
  void SetRunTimerEnabled(bool enabled) override;
  bool ShutdownRequested() const override { return shutdown_; }

  // The window is closing: nested loops unwind, RunTimer stops.
  void RequestShutdown();

  // RunTimer (10 ms, disabled at start); the window connects its tick.
  QTimer& RunTimer() { return runTimer_; }

  // Running on a platform without a screen (Qt's offscreen or minimal): message boxes are written
  // to the standard error instead, since nobody could confirm them.
  static bool Headless();
  // Shows real boxes on a platform without a screen too (the tests look at them offscreen).
  void ShowBoxesWhenHeadless(bool show) { boxesWhenHeadless_ = show; }

  // Every message shown also goes here (the tests read it).
  std::function<void(const std::string&)> onMessage;

 private:
  QTimer runTimer_;
  QTimer wakeTimer_;
  bool shutdown_ = false;
  bool boxesWhenHeadless_ = false;
  // The boxes shown and not yet confirmed, which EndProgram waits for.
  std::vector<QPointer<QMessageBox>> boxes_;
};

}  // namespace marlu
