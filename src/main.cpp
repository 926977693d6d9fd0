#include <QApplication>

#include "platform/qt_toolkit.h"
#include "shell/form1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  marlu::QtToolkit toolkit;
  marlu::Form1 window(toolkit, QCoreApplication::applicationDirPath().toStdString());
  if (!window.Form_Load()) return 1;
  window.show();
  return app.exec();
}
