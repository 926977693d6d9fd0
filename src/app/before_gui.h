// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program decides before it creates any window system connection: the command line's
// answers that need no window (help, version, usage errors), and the platform a run takes when
// the session has no display. Everything here works with no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM.

#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace marlu {

// The session as far as choosing a platform goes.
struct Session {
  // QT_QPA_PLATFORM, or the value of a -platform option; empty when neither chose one.
  std::string platform;
  // Whether DISPLAY or WAYLAND_DISPLAY names a display (always true where there is no such thing
  // as a session without one).
  bool display = false;
};

// The platform a run takes, and what the program says about it.
struct GuiChoice {
  // -1: go on with the window system. Otherwise end at once with this status.
  int exitStatus = -1;
  // Given to the application as "-platform <platform>"; empty: Qt's own choice.
  std::string platform;
  // One line for the standard error, line feed included; empty: nothing to say.
  std::string note;
};

// A run with a window needs a display; one that serves a link named on the command line needs
// none, and takes the offscreen platform when the session has no display.
GuiChoice ChooseGui(const Options& options, const Session& session);

// The session this process runs in.
Session CurrentSession(const QStringList& arguments);

// `arguments` without the options that QGuiApplication and QApplication take for themselves
// (-platform offscreen, -style=fusion, ...), as the application would leave them.
QStringList WithoutQtOptions(const QStringList& arguments);

// The arguments for QApplication: the program's own, with "-platform <platform>" added when the
// choice names one. Owns the strings; argc and argv stay valid as long as it lives.
class GuiArguments {
 public:
  GuiArguments(int argc, char** argv, const std::string& platform);
  int& Argc() { return argc_; }
  char** Argv() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
  int argc_ = 0;
};

// Everything that happens before the application with its window system: reads the command line
// on a QCoreApplication, answers help, version and usage errors, and chooses the platform.
struct BeforeGui {
  // -1: create the application and run. Otherwise end with this status (what to say has been
  // said).
  int exitStatus = -1;
  std::string platform;
  // The command line's options, for the run.
  Options options;
};
BeforeGui PrepareGui(int argc, char** argv);

// Qt wants a private runtime folder (XDG_RUNTIME_DIR) and warns on the standard error when the
// session has none. Where none is set, this makes one (mode 0700) for the run and names it in
// the environment; it is removed when the returned object goes. Null when nothing was needed.
std::unique_ptr<QTemporaryDir> EnsureRuntimeFolder();

}  // namespace marlu
