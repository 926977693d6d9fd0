// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files dropped from a file manager: their local paths, in the order of the drag.

#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <string>
#include <vector>

namespace marlu {

inline QStringList LocalPaths(const QMimeData* mime) {
  QStringList paths;
  if (mime == nullptr || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) paths.push_back(url.toLocalFile());
  }
  return paths;
}

// Takes a drag that brings local files.
template <typename DragEvent>
void AcceptLocalFiles(DragEvent* event) {
  if (!LocalPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

inline std::vector<std::string> ToUtf8(const QStringList& list) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(list.size()));
  for (const QString& s : list) out.push_back(s.toStdString());
  return out;
}

}  // namespace marlu
