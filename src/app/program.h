// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program from its command line to its exit status: the options, the window, the link named
// on the command line, the transcript, the signals, and the end of the run.

#include <QApplication>
#include <memory>

#include "app/command_line.h"
#include "app/signal_watch.h"
#include "app/transcript.h"
#include "platform/qt_toolkit.h"
#include "shell/window/form1.h"

namespace marlu {

// Runs the program with the command line's `options` (read before the application started);
// returns the exit status: 0 after the window closed or a signal, 1 when start-up failed
// (DEF.INI, the link, the transcript).
int RunProgram(QApplication& app, Options options);

// What a signal does: every window closes as if the user had closed it, so the close path asks
// each running loop to unwind; message boxes and further windows close too, so no modal loop
// keeps the program waiting for a click.
void CloseOnSignal(QWidget& window);

// Start-up failures that are not usage errors.
inline constexpr int kStartFailed = 1;

class Program {
 public:
  explicit Program(Options options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Start-up, the event loop and the end of the run.
  int Run(QApplication& app);

 private:
  // False, having said why on the standard error, when the program cannot start.
  bool Start();
  // Runs once the window has closed and every loop has unwound, also after a signal, just before
  // the program ends: the place for work that needs the final state of the run. False, having
  // said why on the standard error, when that work failed.
  bool End();

  // In this order: the transcript and the signal watch refer to the window, and go first.
  Options options_;
  QtToolkit toolkit_;
  std::unique_ptr<Form1> window_;
  Transcript transcript_;
  std::unique_ptr<SignalWatch> signals_;
  // Start-up is over: failures from now on are the window's, not start-up's.
  bool started_ = false;
  // A recording that was never saved could not be kept either.
  bool recoveryFailed_ = false;
};

}  // namespace marlu
