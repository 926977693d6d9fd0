// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The monitor's list of link records: at most LinkTraffic::kCapacity rows, newest last. Records
// come in batches from the traffic's waiting ring; the oldest rows drop as new ones come.

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include "link/link_traffic.h"

namespace marlu {

class TrafficModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // What became of a line stands before the line, which takes the rest of the width.
  enum Column { kTime, kDirection, kFate, kLine, kColumns };

  explicit TrafficModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  struct Batch {
    int dropped = 0;  // oldest rows removed
    int added = 0;    // rows appended
    bool reset = false;
  };
  // Moves every waiting record into the rows (the waiting ring ends empty). A batch that alone
  // fills the list replaces it in one reset; otherwise the oldest rows drop as far as needed and
  // the new ones are appended.
  Batch Take(RecordRing& waiting);
  void Clear();

  const LinkRecord& Record(int row) const { return rows_.At(static_cast<std::size_t>(row)); }
  // The given rows as text, one record a line in row order, each ending in a line feed.
  QString RowsText(QList<int> rows) const;

 private:
  RecordRing rows_;
};

}  // namespace marlu
