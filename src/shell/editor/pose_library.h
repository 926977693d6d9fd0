// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's pose library ポーズ集: named poses kept as pose files (one row, step +00) in a
// folder of the per-user data folder, so each also plays on its own under 動作１. A pose is stored
// from a row and inserted as a new row.

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "common/text_files.h"
#include "motions/motion_document.h"
#include "robot/channel_table.h"

class QListWidget;
class QPushButton;

namespace marlu {

class PoseLibrary : public QWidget {
  Q_OBJECT
 public:
  // `folder` (UTF-8) holds the poses; empty: the library has nowhere to keep them.
  PoseLibrary(const TextFiles& files, const ChannelTable& table, std::string folder,
              QWidget* parent = nullptr);

  // The poses' names, in order.
  QStringList Names() const;
  // Keeps `row`'s pose (time and positions) under `name`; false with the reason (Japanese) when
  // the name cannot be a file name, is taken, or the file cannot be written.
  bool Store(const QString& name, const EditRow& row, QString* why);
  // The pose stored under `name`, as a row that goes on to the next.
  std::optional<EditRow> Load(const QString& name) const;
  bool Remove(const QString& name);
  // Reads the folder again.
  void Refresh();

  // Narrow beside the table, whose columns come first.
  QSize sizeHint() const override { return {150, 160}; }

  QListWidget* List = nullptr;
  QPushButton* StoreBtn = nullptr;
  QPushButton* InsertBtn = nullptr;
  QPushButton* RemoveBtn = nullptr;

 signals:
  // The buttons: keep the selected row's pose, insert the chosen pose.
  void storeWanted();
  void insertWanted(const QString& name);
  // Something to tell the user (Japanese).
  void said(const QString& text);

 private:
  QString PathOf(const QString& name) const;

  const TextFiles& files_;
  const ChannelTable& table_;
  std::string folder_;
};

}  // namespace marlu
