// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt_text_files.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <utility>

#include "common/text_decoding.h"
#include "platform/qt_utf8.h"

namespace marlu {

QtTextFiles::QtTextFiles(std::string programFolder) : folder_(std::move(programFolder)) {
  while (folder_.size() > 1 && (folder_.back() == '/' || folder_.back() == '\\')) {
    folder_.pop_back();
  }
}

std::string QtTextFiles::ProgramFolder() const { return folder_; }

std::string QtTextFiles::InProgramFolder(std::string_view name) const {
  std::string path = folder_;
  path += '/';
  path += name;
  return path;
}

bool QtTextFiles::Exists(const std::string& path) const {
  // isFile follows links, so a link to a regular file counts and a dangling one does not.
  return QFileInfo(Q(path)).isFile();
}

bool QtTextFiles::Present(const std::string& path) const {
  const QFileInfo info(Q(path));
  return info.exists() || info.isSymLink();
}

std::optional<std::string> QtTextFiles::ReadText(const std::string& path,
                                                 std::size_t maxBytes) const {
  const std::optional<std::string> bytes = ReadBytes(path, maxBytes);
  if (!bytes) return std::nullopt;
  return DecodeTextBytes(*bytes);
}

std::optional<std::string> QtTextFiles::ReadBytes(const std::string& path,
                                                  std::size_t maxBytes) const {
  QFile file(Q(path));
  if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes;
  if (maxBytes == kAnySize) {
    bytes = file.readAll();
  } else {
    // One byte more than allowed tells a file that is too large, however large it is.
    const auto limit = static_cast<qint64>(std::min<std::size_t>(maxBytes, 1ULL << 40));
    bytes = file.read(limit + 1);
    if (bytes.size() > limit) return std::nullopt;
  }
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::optional<std::int64_t> QtTextFiles::Size(const std::string& path) const {
  const QFileInfo info(Q(path));
  if (!info.isFile()) return std::nullopt;
  return info.size();
}

bool QtTextFiles::WriteReplacing(const std::string& path, std::string_view bytes) const {
  lastWriteError_.clear();
  // QSaveFile would write where a link points, anywhere a planted link sends it. Without one
  // here, its rename replaces whatever stands at the name and follows nothing.
  if (QFileInfo(Q(path)).isSymLink()) {
    lastWriteError_ = kSymbolicLinkRefused;
    return false;
  }
  // QSaveFile writes beside the target and renames on commit; without the direct-write fallback a
  // failure at any step leaves the old file as it was and removes the temporary one.
  QSaveFile file(Q(path));
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) {
    lastWriteError_ = file.errorString().toStdString();
    return false;
  }
  qint64 size = static_cast<qint64>(bytes.size());
  // Flush here and look: QSaveFile::commit (Qt 6.4) renames over the target even when its own
  // flush fails on a full disk, which replaced the old file with an empty one.
  if (file.write(bytes.data(), size) != size || !file.flush() ||
      file.error() != QFileDevice::NoError) {
    lastWriteError_ = file.errorString().toStdString();
    file.cancelWriting();
    file.commit();
    return false;
  }
  if (!file.commit()) {
    lastWriteError_ = file.errorString().toStdString();
    return false;
  }
  return true;
}

std::string UnreadableReason(const std::string& path, std::size_t maxBytes, std::string_view what) {
  const QFileInfo info(Q(path));
  if (!info.exists()) return "no such file";
  if (info.isDir()) return "is a directory, not a file";
  if (!info.isFile()) return "is not a regular file";
  if (info.size() > static_cast<qint64>(std::min<std::size_t>(maxBytes, 1ULL << 40))) {
    return std::to_string(info.size()) + " bytes, more than " + std::string(what) + " can have (" +
           std::to_string(maxBytes) + ")";
  }
  QFile file(Q(path));
  if (!file.open(QIODevice::ReadOnly)) return file.errorString().toStdString();
  return {};
}

std::string UnreadableReasonJa(const std::string& path, std::size_t maxBytes) {
  const QFileInfo info(Q(path));
  if (!info.exists()) return {};
  if (info.isDir()) return "フォルダです。";
  if (!info.isFile()) return "通常のファイルではありません。";
  if (info.size() > static_cast<qint64>(std::min<std::size_t>(maxBytes, 1ULL << 40))) {
    return "大きすぎます（" + std::to_string(info.size()) + "バイト、" + std::to_string(maxBytes) +
           "バイトまで）。";
  }
  return {};
}

std::string ReplaceableFailure(const std::string& path) {
  const QFileInfo target(Q(path));
  if (target.isSymLink()) return kSymbolicLinkRefused;
  if (target.exists() && !target.isFile()) return "it exists and is not a regular file";
  // The same steps as a real write, given up before the end: the file beside it is made and
  // removed, and the target is not touched.
  QSaveFile file(Q(path));
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString().toStdString();
  file.cancelWriting();
  file.commit();
  return {};
}

NewFile WriteNewFile(const std::string& path, std::string_view bytes, std::string* error) {
  QFile file(Q(path));
  // NewOnly is O_CREAT | O_EXCL: the name is taken by this open or not at all, also against
  // another program taking it at the same moment, and a link standing there is not followed.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    const QFileInfo there(Q(path));
    if (there.exists() || there.isSymLink()) return NewFile::Taken;
    if (error) *error = file.errorString().toStdString();
    return NewFile::Failed;
  }
  const auto size = static_cast<qint64>(bytes.size());
  if (file.write(bytes.data(), size) != size || !file.flush()) {
    if (error) *error = file.errorString().toStdString();
    // The file is this call's own: a partial one would pass for the whole.
    file.remove();
    return NewFile::Failed;
  }
  file.close();
  return NewFile::Written;
}

}  // namespace marlu
