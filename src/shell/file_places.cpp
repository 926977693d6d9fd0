// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/file_places.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <string_view>

#include "platform/qt_utf8.h"
#include "robot/def_ini.h"

namespace marlu {
namespace {

// This is plain concatenation with '/' and no cleaning, so a folder that ends in '/' yields a
// doubled separator.
std::string Join(const std::string& folder, std::string_view name) {
  return folder + "/" + std::string(name);
}

}  // namespace

// Only saveFolder and defIniPlaces are set; recoveryFolder stays empty and perUser stays false.
FilePlaces PortablePlaces(const std::string& programFolder) {
  FilePlaces places;
  places.saveFolder = programFolder;
  places.defIniPlaces = {Join(programFolder, kDefIniName)};
  return places;
}

FilePlaces FindFilePlaces(const std::string& programFolder, const std::string& configHome,
                          const std::string& dataHome) {
  FilePlaces places = PortablePlaces(programFolder);
  const std::string userData = Join(dataHome, kUserFolderName);
  // This is set before the installed test, so even a portable run keeps unsaved recordings in
  // dataHome/sim-marlu.
  places.recoveryFolder = userData;
  const QString sample = QDir::cleanPath(Q(programFolder) + QStringLiteral("/../share/") +
                                         QString::fromUtf8(kUserFolderName) + '/' + Q(kDefIniName));
  // An administrator may write anywhere: an installed program is told by its layout first.
  const bool installed = QFileInfo(sample).isFile();
  // A writable folder without the sample stays portable. For example, a build tree keeps its saves
  // in programFolder and has a single DEF.INI place inside it.
  if (!installed && QFileInfo(Q(programFolder)).isWritable()) return places;
  places.saveFolder = userData;
  places.perUser = true;
  // The order sets FindDefIni's priority: the program folder, then the per-user config copy, then
  // the installed sample.
  places.defIniPlaces.push_back(Join(Join(configHome, kUserFolderName), kDefIniName));
  if (installed) places.defIniPlaces.push_back(sample.toStdString());
  return places;
}

std::string FindDefIni(const FilePlaces& places, const std::string& given) {
  // A given path is returned without checking that it exists.
  if (!given.empty()) return given;
  for (const std::string& place : places.defIniPlaces) {
    if (QFileInfo(Q(place)).isFile()) return place;
  }
  return {};
}

FilePlaces UserFilePlaces(const std::string& programFolder) {
  return FindFilePlaces(
      programFolder,
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString(),
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString());
}

}  // namespace marlu
