// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/monitor/channel_model.h"

#include "common/numtext.h"

namespace marlu {

// `upper` picks the case of the hexadecimal digits, while the decimal part is QString::number of
// the same value.
QString PositionText(int value, bool upper) {
  std::string hex;
  AppendHex2(hex, value, upper);
  return QString::number(value) + QStringLiteral(" (") + QString::fromStdString(hex) +
         QStringLiteral(")");
}

ChannelModel::ChannelModel(const ChannelTable& table, const Names& names, QObject* parent)
    : QAbstractTableModel(parent), table_(table), names_(names) {
  // The table counts channels from 1 and shown_ counts from 0. The first copy is taken here, so a
  // later Refresh reports only what changed since construction.
  for (int n = 1; n <= kChannels; ++n) shown_[n - 1] = Read(n);
}

// `logical` is worked out from the current position and is read again with it, so it always
// follows the row's current value.
ChannelModel::Row ChannelModel::Read(int n) const {
  Row row;
  row.reverse = table_.Reverse[n];
  row.trim = table_.Trim[n];
  row.current = table_.CurrentPos[n];
  row.target = table_.TargetPos[n];
  row.logical = table_.LogicalFromServo(n, row.current);
  row.name = names_[n];
  return row;
}

int ChannelModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kChannels;
}

int ChannelModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant ChannelModel::data(const QModelIndex& index, int role) const {
  // Rows outside the channel count give an empty value for every role.
  if (!index.isValid() || index.row() < 0 || index.row() >= kChannels) return {};
  const int n = index.row() + 1;
  const Row& r = shown_[index.row()];
  if (role == Qt::TextAlignmentRole) {
    // Columns from kTrim on are trim and the three positions, all right-aligned. The name gets no
    // alignment, so the delegate puts it at the left.
    if (index.column() == kLetter || index.column() == kDirection) return Qt::AlignCenter;
    if (index.column() >= kTrim) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  // No background or foreground is given, so the delegate paints these rows in the palette's
  // colours.
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case kLetter:
      return QString(QChar(ChannelLetter(n)));
    case kName:
      return QString::fromStdString(r.name);
    case kDirection:
      // Any nonzero reverse shows as reversed.
      return QString::fromUtf8(r.reverse != 0 ? "逆" : "正");
    case kTrim:
      return QString::number(r.trim);
    // Servo positions in the status reply's lower-case digits; the logical position in the
    // upper-case digits of motion and pose files.
    case kCurrent:
      return PositionText(r.current, false);
    case kTarget:
      return PositionText(r.target, false);
    case kLogical:
      return PositionText(r.logical, true);
  }
  return {};
}

QVariant ChannelModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  static const char* const kHeaders[kColumns] = {"ch",       "名前",     "向き",    "トリム",
                                                 "現在位置", "目標位置", "論理位置"};
  if (section < 0 || section >= kColumns) return {};
  return QString::fromUtf8(kHeaders[section]);
}

// Compares each channel's row with the table and the names, and rereads only the rows that differ.
bool ChannelModel::Refresh() {
  int first = -1;
  int last = -1;
  // While the robot moves only the positions change: only their cells are repainted.
  int firstColumn = kCurrent;
  for (int n = 1; n <= kChannels; ++n) {
    Row& shown = shown_[n - 1];
    const bool positions =
        shown.current != table_.CurrentPos[n] || shown.target != table_.TargetPos[n];
    const bool setup = shown.reverse != table_.Reverse[n] || shown.trim != table_.Trim[n] ||
                       shown.name != names_[n];
    if (!positions && !setup) continue;
    if (setup) firstColumn = 0;
    // Rereading the whole row also recomputes `logical`, which depends on the position, trim and
    // direction that were compared.
    shown = Read(n);
    if (first < 0) first = n - 1;
    last = n - 1;
  }
  if (first < 0) return false;
  // Rows between first and last are included even if they did not change; one signal per Refresh
  // keeps the repaint to a single call.
  emit dataChanged(index(first, firstColumn), index(last, kColumns - 1), {Qt::DisplayRole});
  return true;
}

}  // namespace marlu
