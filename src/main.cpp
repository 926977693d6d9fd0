// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "app/before_gui.h"
#include "app/check_command.h"
#include "app/physics_command.h"
#include "app/program.h"
#include "app/standard_streams.h"
#include "platform/qt_translations.h"

int main(int argc, char** argv) {
  // Before anything opens a file or a socket: none of them may become a standard stream.
  marlu::OccupyClosedStandardStreams();
  // The check needs no display: it runs before any window toolkit starts.
  if (const auto status = marlu::RunCheckCommand(argc, argv)) return *status;
  if (const auto status = marlu::RunExportCommand(argc, argv)) return *status;
  // Before any GUI: the answers that need no window, and the platform for a session without a
  // display.
  const marlu::BeforeGui before = marlu::PrepareGui(argc, argv);
  if (before.exitStatus >= 0) return before.exitStatus;

  const auto runtimeFolder = marlu::EnsureRuntimeFolder();
  marlu::GuiArguments arguments(argc, argv, before.platform);
  QApplication app(arguments.Argc(), arguments.Argv());
  marlu::InstallQtTranslations(app);
  return marlu::RunProgram(app, before.options);
}
