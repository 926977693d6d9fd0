// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/window/user_settings.h"

#include <QSettings>

#include "platform/qt_utf8.h"
#include "shell/file_places.h"

namespace marlu {
namespace {

// A plain text file rather than the registry, the same on every system.
QSettings Open() {
  const QString name = QString::fromUtf8(kUserFolderName);
  return QSettings(QSettings::IniFormat, QSettings::UserScope, name, name);
}

}  // namespace

bool ReadUserSetting(std::string_view key, bool fallback) {
  return Open().value(Q(key), fallback).toBool();
}

void WriteUserSetting(std::string_view key, bool value) {
  QSettings settings = Open();
  settings.setValue(Q(key), value);
  settings.sync();
}

}  // namespace marlu
