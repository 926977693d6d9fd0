// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the core needs of the window toolkit. Implemented once for Qt (platform/qt_toolkit.h) and
// once as a deterministic fake for the tests (tests/support/fake_toolkit.h).

#include <cstdint>
#include <string_view>

namespace marlu {

class ToolkitServices {
 public:
  virtual ~ToolkitServices() = default;

  // Process the pending window events once; their handlers run nested inside this call.
  virtual void ProcessEvents() = 0;

  // Sleep in the event loop until some event arrives or `maxMs` have passed, then process the
  // pending events once. Loops that only wait use this instead of spinning on ProcessEvents.
  virtual void WaitForEvents(std::uint32_t maxMs) = 0;

  // Millisecond clock; 32-bit and wrapping, so only differences mean anything.
  virtual std::uint32_t NowMs() = 0;

  // Sleep until the millisecond clock has moved on by `ms`, delivering no events meanwhile: for
  // waits inside drawing, where no other handler may run.
  virtual void SleepMs(std::uint32_t ms) = 0;

  // A message box with an OK button and the program's title. Returns once it is shown, without
  // waiting for the user: the link goes on answering while the box is open.
  virtual void ShowMessage(std::string_view text) = 0;

  // The same for a message whose caller also tells the standard error, in English: where there
  // is no screen to show a box on, the box is left out, so the reason is said once, in one
  // language.
  virtual void ShowBoxOnly(std::string_view text) { ShowMessage(text); }

  // End the program at once, without closing handlers, once every message box shown has been
  // confirmed. The Qt implementation does not return; the fake records the request and returns,
  // so every caller returns right after calling it.
  virtual void EndProgram() = 0;

  // The busy state: RunTimer enabled.
  virtual bool RunTimerEnabled() const = 0;
  virtual void SetRunTimerEnabled(bool enabled) = 0;

  // Set once the window has been asked to close: every nested loop that processes events checks it
  // after each round and unwinds.
  virtual bool ShutdownRequested() const = 0;
};

}  // namespace marlu
