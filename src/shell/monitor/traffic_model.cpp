// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/monitor/traffic_model.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <utility>

namespace marlu {
namespace {

// A finding row gets this background and the text colour below; the delegate paints the background
// even on rows without text.
const QColor kFindingBackground(0xFF, 0xE4, 0xB0);
const QColor kFindingText(0x90, 0x30, 0x00);

}  // namespace

// The rows ring has the same capacity and kept bytes as LinkTraffic's rings, so slots swapped
// between them are alike.
TrafficModel::TrafficModel(QObject* parent)
    : QAbstractTableModel(parent), rows_(LinkTraffic::kCapacity, LinkTraffic::kKeptBytes) {}

int TrafficModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.Size());
}

int TrafficModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const {
  // Out-of-range rows give an empty value for every role.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const LinkRecord& r = Record(index.row());
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case kTime:
          return QString::number(r.ms);
        case kDirection:
          return QString::fromStdString(DirectionText(r));
        case kLine:
          return QString::fromStdString(LineText(r));
        case kFate:
          return QString::fromStdString(FateText(r));
      }
      break;
    case Qt::ToolTipRole:
      // The tooltip carries the whole line, which the delegate may cut at the column's edge.
      if (index.column() == kLine) return QString::fromStdString(LineText(r));
      break;
    case Qt::TextAlignmentRole:
      if (index.column() == kTime) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
      break;
    case Qt::BackgroundRole:
      // What the robot could not do stands out from the traffic around it.
      if (r.kind == LinkRecord::Kind::Finding) return QBrush(kFindingBackground);
      break;
    case Qt::ForegroundRole:
      if (r.kind == LinkRecord::Kind::Finding) return QBrush(kFindingText);
      if (r.kind == LinkRecord::Kind::Opened || r.kind == LinkRecord::Kind::Closed) {
        return QBrush(QColor(0x70, 0x70, 0x70));
      }
      // Busy received lines, overflows and malformed lines share one colour, and accepted received
      // lines get another. Other records get no foreground, so the palette's text colour is used.
      if ((r.kind == LinkRecord::Kind::Received && r.fate == LineFate::Busy) ||
          r.kind == LinkRecord::Kind::Overflow || r.kind == LinkRecord::Kind::Malformed) {
        return QBrush(QColor(0xB0, 0x20, 0x20));
      }
      if (r.kind == LinkRecord::Kind::Received && r.fate == LineFate::Accepted) {
        return QBrush(QColor(0x10, 0x50, 0xB0));
      }
      break;
    default:
      break;
  }
  return {};
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  switch (section) {
    case kTime:
      return QString::fromUtf8("時刻(ms)");
    case kDirection:
      return QString::fromUtf8("方向");
    case kLine:
      return QString::fromUtf8("内容");
    case kFate:
      return QString::fromUtf8("結果");
  }
  return {};
}

// Moves all n waiting records into rows_ and reports what was dropped and added, which Refresh
// uses to keep the scroll position.
TrafficModel::Batch TrafficModel::Take(RecordRing& waiting) {
  Batch batch;
  const std::size_t n = waiting.Size();
  if (n == 0) return batch;
  const std::size_t capacity = rows_.Capacity();
  // Records move by swapping slots, so the storage of the rows that drop goes back to the waiting
  // ring and nothing is allocated.
  auto move = [&](std::size_t from, std::size_t to) {
    // Each waiting record is swapped into the slot Push gives at the end of rows_.
    for (std::size_t i = from; i < to; ++i) std::swap(rows_.Push(), waiting.At(i));
  };
  // When one batch alone fills the list, only its newest `capacity` records are kept. For example,
  // with capacity 1000 and n 1200, waiting records 200 to 1199 become the rows.
  if (n >= capacity) {
    beginResetModel();
    batch.dropped = static_cast<int>(rows_.Size());
    rows_.Clear();
    move(n - capacity, n);
    endResetModel();
    batch.added = static_cast<int>(rows_.Size());
    // reset tells the caller that old scroll positions no longer name the same rows.
    batch.reset = true;
    waiting.Clear();
    return batch;
  }
  const std::size_t size = rows_.Size();
  // For example, with size 900, n 300 and capacity 1000, rows 0 to 199 are removed, then rows 700
  // to 999 are inserted.
  if (size + n > capacity) {
    const std::size_t drop = size + n - capacity;
    // Removal is signalled and done before insertion, so views never see more than `capacity`
    // rows.
    beginRemoveRows({}, 0, static_cast<int>(drop) - 1);
    rows_.DropOldest(drop);
    endRemoveRows();
    batch.dropped = static_cast<int>(drop);
  }
  const int first = static_cast<int>(rows_.Size());
  beginInsertRows({}, first, first + static_cast<int>(n) - 1);
  move(0, n);
  endInsertRows();
  batch.added = static_cast<int>(n);
  // The waiting ring is emptied after the swaps, leaving it with the storage of the dropped rows.
  waiting.Clear();
  return batch;
}

void TrafficModel::Clear() {
  // An already empty list is not reset, so the views do not reset for nothing.
  if (rows_.Size() == 0) return;
  beginResetModel();
  rows_.Clear();
  endResetModel();
}

// Row numbers are sorted and duplicates removed, and rows out of range are skipped. For example,
// {5, 2, 5} gives the text of rows 2 and 5.
QString TrafficModel::RowsText(QList<int> rows) const {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::string text;
  for (int row : rows) {
    if (row < 0 || row >= rowCount()) continue;
    text += RecordText(Record(row));
    text += '\n';
  }
  return QString::fromStdString(text);
}

}  // namespace marlu
