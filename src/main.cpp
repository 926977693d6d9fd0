#include <QApplication>

#include "app/check_command.h"
#include "app/program.h"

int main(int argc, char** argv) {
  // The check needs no display: it runs before any window toolkit starts.
  if (const auto status = marlu::RunCheckCommand(argc, argv)) return *status;
  QApplication app(argc, argv);
  return marlu::RunProgram(app);
}
