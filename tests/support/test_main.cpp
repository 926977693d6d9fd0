// SPDX-License-Identifier: GPL-3.0-or-later
// One QApplication for the whole suite, on Qt's offscreen platform unless told otherwise, so the
// window tests run without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The window remembers choices in the user's configuration folder: the suite, and the programs
  // it starts, get a folder of their own, so they neither see nor change the user's.
  QTemporaryDir config(QDir::tempPath() + QStringLiteral("/marlu-config-XXXXXX"));
  if (!config.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
