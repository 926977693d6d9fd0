#include <QApplication>

#include "shell/form1.h"
#include "shell/qt_toolkit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  marlu::QtToolkit toolkit;
  marlu::Form1 window(toolkit, QCoreApplication::applicationDirPath().toStdString());
  if (!window.Form_Load()) return 1;
  window.show();
  return app.exec();
}
