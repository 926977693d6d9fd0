// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files dragged from a file manager and dropped on a widget of the window.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <string>
#include <vector>

#include "support/program_folder.h"

namespace marlu::testing {

// Drops the files `names` of `folder` on `target` as a file manager's drag does: enter (which
// makes the target the drop's receiver), then drop. The window handles the drop once the drag has
// finished, from the event loop.
inline void DropFiles(QWidget* target, const ProgramFolder& folder,
                      const std::vector<std::string>& names) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const std::string& n : names) {
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(folder.File(n))));
  }
  mime.setUrls(urls);
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
}

}  // namespace marlu::testing
