// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/editor/motion_table_model.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <climits>
#include <map>

#include "common/numtext.h"
#include "motions/motion_cells.h"
#include "motions/motion_recorder.h"
#include "platform/qt_utf8.h"
#include "robot/motion_control.h"

namespace marlu {
namespace {

QString Hex2(int v) {
  std::string s;
  AppendHex2(s, v, true);
  // Exactly two characters are read from s, so only the two digits AppendHex2 writes are taken.
  return QString::fromLatin1(s.data(), 2);
}

}  // namespace

QString MotionTableModel::RowName(int r) { return Hex2(r); }

MotionTableModel::MotionTableModel(const ChannelTable& table, const Names& names, QUndoStack& undo,
                                   QObject* parent)
    : QAbstractTableModel(parent), table_(table), names_(names), undo_(undo) {}

void MotionTableModel::Load(MotionDocument doc) {
  beginResetModel();
  doc_ = std::move(doc);
  // Loading clears every check result to the default, one per row, so checks_ always matches the
  // row count.
  checks_.assign(static_cast<std::size_t>(doc_.RowCount()), Check{});
  endResetModel();
  emit rowsChanged();
}

int MotionTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : doc_.RowCount();
}

int MotionTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

int MotionTableModel::ChannelOf(int column) {
  // Returns the 1-based channel of a channel column and 0 for the time, step, stop and check
  // columns. For example, kFirstChannelCol maps to 1.
  return column >= kFirstChannelCol && column < kFirstChannelCol + kChannels
             ? column - kFirstChannelCol + 1
             : 0;
}

std::array<std::uint8_t, kChannels> MotionTableModel::HomePose() const {
  std::array<std::uint8_t, kChannels> pose{};
  for (int n = 1; n <= kChannels; ++n) {
    pose[static_cast<std::size_t>(n - 1)] =
        static_cast<std::uint8_t>(RecordedLogical(table_, n, table_.NeutralPos[n] & 0xFF));
  }
  return pose;
}

QString MotionTableModel::CellText(int r, int c, bool forEditing) const {
  const EditRow& row = doc_.Row(r);
  if (c == kStepCol) {
    const int step = doc_.StepOf(r);
    // Steps count in decimal, rows in hex: the row it leads to, so the two need not be reckoned.
    if (forEditing || step == 0) return Q(StepText(step));
    // The step is relative, so the target is r + step. For example, row 10 with step 3 shows
    // StepText(3) followed by " → 13", or × when the target falls outside the table.
    const int target = r + step;
    return Q(StepText(step)) + Q(" → ") +
           (target >= 0 && target < doc_.RowCount() ? RowName(target) : Q("×"));
  }
  if (c == kStopCol) return Q(StopText(doc_.StopOf(r)));
  if (c == kCheckCol) {
    const Check& check = checks_[static_cast<std::size_t>(r)];
    if (forEditing || !check.checked) return {};
    return check.findings.empty() ? QStringLiteral("✓") : QStringLiteral("⚠");
  }
  // Inert rows show a dash in the time and position columns; the step, stop and check cells above
  // still show their own values.
  if (!row.inert.empty()) return forEditing ? QString() : QStringLiteral("—");
  if (c == kTimeCol) {
    if (forEditing) return Hex2(row.time);
    return Hex2(row.time) + QStringLiteral(" (") +
           QString::number(std::max(row.time * kMsPerTimeUnit, 1)) + QStringLiteral("ms)");
  }
  return Hex2(row.pos[static_cast<std::size_t>(ChannelOf(c) - 1)]);
}

QString MotionTableModel::LinkFault(int r, bool stop) const {
  if (stop) {
    const int target = doc_.StopOf(r);
    // A stop target of 0 means no stop row, so only a non-zero target missing from the table is
    // reported.
    if (target != 0 && (target < 0 || target >= doc_.RowCount())) {
      return Q("停止先の行 ") + QString::asprintf("%02X", static_cast<unsigned>(target)) +
             Q(" はありません：停止の後はこの行で再生が終わります。");
    }
    return {};
  }
  const int step = doc_.StepOf(r);
  const int target = r + step;
  if (step != 0 && (target < 0 || target >= doc_.RowCount())) {
    // A target still within kMotionRows is named as a hex row; one beyond it is shown as the raw
    // decimal number.
    const QString where = target >= 0 && target < kMotionRows
                              ? Q("行 ") + RowName(target)
                              : Q("表の外（") + QString::number(target) + Q("）");
    return Q("次 ") + Q(StepText(step)) + Q("（10進）は") + where +
           Q(" を指しますが、そこに行はありません：この行で再生が終わります。");
  }
  return {};
}

QVariant MotionTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= doc_.RowCount()) return {};
  const int r = index.row();
  const int c = index.column();
  const EditRow& row = doc_.Row(r);
  switch (role) {
    case Qt::DisplayRole:
      return CellText(r, c, false);
    case Qt::EditRole:
      return CellText(r, c, true);
    case Qt::TextAlignmentRole:
      return static_cast<int>(Qt::AlignCenter);
    case Qt::ToolTipRole: {
      if (c == kCheckCol) {
        QStringList lines;
        for (const std::string& f : checks_[static_cast<std::size_t>(r)].findings) lines << Q(f);
        return lines.join('\n');
      }
      const RowLink* link = c == kStepCol ? &row.step : c == kStopCol ? &row.stop : nullptr;
      // A link's current fault is shown first. A link marked broken by a deletion instead gets the
      // deletion note, with its target worked out relative for steps and absolute for stops.
      if (link && !link->broken) {
        const QString why = LinkFault(r, c == kStopCol);
        if (!why.isEmpty()) return why;
      }
      if (link && link->broken) {
        const int target = c == kStepCol ? r + link->value : link->value;
        return Q("削除された行を指していました（この数は書かれたままです）。今の行 ") +
               RowName(std::clamp(target, 0, 255));
      }
      if (!row.inert.empty()) return Q("この行はロボットを動かしません（短すぎる行）。");
      return {};
    }
    case Qt::BackgroundRole: {
      // Link faults, red, win over the playing-row green, which in turn wins over the amber of a
      // check with findings.
      if ((c == kStepCol && (row.step.broken || !LinkFault(r, false).isEmpty())) ||
          (c == kStopCol && (row.stop.broken || !LinkFault(r, true).isEmpty()))) {
        return QBrush(QColor(255, 200, 200));
      }
      if (r == playingRow_) return QBrush(QColor(190, 230, 190));
      if (c == kCheckCol) {
        const Check& check = checks_[static_cast<std::size_t>(r)];
        if (check.checked && !check.findings.empty()) return QBrush(QColor(255, 225, 160));
      }
      return {};
    }
    default:
      return {};
  }
}

QVariant MotionTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    if (role == Qt::DisplayRole && section >= 0 && section < doc_.RowCount()) {
      // Row headers show the hex row name, with a marker before the playing row.
      return section == playingRow_ ? QStringLiteral("▶") + RowName(section) : RowName(section);
    }
    return {};
  }
  const int n = ChannelOf(section);
  if (role == Qt::DisplayRole) {
    if (n > 0) return QString(QChar(ChannelLetter(n)));
    if (section == kTimeCol) return Q("時間");
    if (section == kStepCol) return Q("次");
    if (section == kStopCol) return Q("停止");
    if (section == kCheckCol) return Q("確認");
  }
  if (role == Qt::ToolTipRole) {
    if (n > 0) return Q(names_[n]);
    if (section == kTimeCol) return Q("動作時間（16進、16ms単位）");
    if (section == kStepCol) return Q("次に再生する行（この行からの相対、+00で終了）");
    if (section == kStopCol) return Q("停止が押された後に進む行（16進、00はなし）");
    if (section == kCheckCol) return Q("姿勢チェックの結果（この行に至る動作）");
  }
  return {};
}

Qt::ItemFlags MotionTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Every cell except the check column can be edited; check results come only from SetChecks.
  if (index.column() != kCheckCol) f |= Qt::ItemIsEditable;
  return f;
}

bool MotionTableModel::Parse(int r, int c, std::string_view text, EditRow& row,
                             QString& why) const {
  if (c == kCheckCol) return true;
  CellColumn column;
  if (c == kTimeCol) {
    column.kind = CellColumn::Kind::Time;
  } else if (c == kStepCol) {
    column.kind = CellColumn::Kind::Step;
  } else if (c == kStopCol) {
    column.kind = CellColumn::Kind::Stop;
  } else {
    // Any column other than time, step, stop and check is parsed as the position of its channel.
    column = {CellColumn::Kind::Position, ChannelOf(c)};
  }
  std::string reason;
  // PutCell writes into the caller's row copy, not into doc_; doc_ and the home pose are passed
  // for context. why is set only on failure.
  if (PutCell(doc_, r, column, text, HomePose(), row, reason)) return true;
  why = Q(reason);
  return false;
}

bool MotionTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid()) return false;
  // A single edit goes through SetCells, so it gets the same parse and undo path as multi-cell
  // input.
  return SetCells({index}, value.toString());
}

bool MotionTableModel::SetCells(const QModelIndexList& cells, const QString& text) {
  // The same typed text is parsed into every cell. Invalid cells and check cells are skipped, and
  // any parse failure refuses the whole input with no partial change.
  const std::string typed = text.toStdString();
  std::map<int, EditRow> rows;
  for (const QModelIndex& i : cells) {
    if (!i.isValid() || i.column() == kCheckCol || i.row() >= doc_.RowCount()) continue;
    auto [it, fresh] = rows.try_emplace(i.row(), doc_.Row(i.row()));
    QString why;
    if (!Parse(i.row(), i.column(), typed, it->second, why)) {
      emit refused(why);
      return false;
    }
  }
  if (rows.empty()) return false;
  PushRows({rows.begin(), rows.end()}, Q("値の入力"));
  return true;
}

void MotionTableModel::SetPlayingRow(int row) {
  const int was = playingRow_;
  playingRow_ = row;
  for (int r : {was, row}) {
    // Both the row that stopped playing and the new one are repainted; -1 or out-of-range rows are
    // skipped.
    if (r >= 0 && r < doc_.RowCount()) emit dataChanged(index(r, 0), index(r, kColumns - 1));
  }
  const int last = std::min(std::max(was, row), doc_.RowCount() - 1);
  // The header refresh spans every row between the old and new playing rows, with -1 clamped to 0.
  // For example, going from -1 to 5 refreshes headers 0 to 5.
  const int first = std::max(std::min(was, row), 0);
  if (first <= last) emit headerDataChanged(Qt::Vertical, first, last);
}

void MotionTableModel::ApplyRows(const std::vector<std::pair<int, EditRow>>& rows) {
  // Rows are written one by one, and a single dataChanged covers everything from the lowest to the
  // highest row written, including unchanged rows between them. An empty list emits nothing.
  int top = INT_MAX, bottom = -1;
  for (const auto& [r, row] : rows) {
    doc_.SetRow(r, row);
    top = std::min(top, r);
    bottom = std::max(bottom, r);
  }
  if (bottom < 0) return;
  // A changed pose changes the motion to the next row too; the checks say so when they come.
  emit dataChanged(index(top, 0), index(bottom, kColumns - 1));
  emit rowsChanged();
}

void MotionTableModel::ApplySnapshot(const std::vector<EditRow>& rows, int first, int count) {
  // A snapshot can change the row count and order, so the model is reset and all check results are
  // cleared. The placed range is clamped into the new table.
  beginResetModel();
  doc_.SetRows(rows);
  checks_.assign(static_cast<std::size_t>(doc_.RowCount()), Check{});
  endResetModel();
  emit rowsChanged();
  if (doc_.RowCount() > 0 && count > 0) {
    emit rowsPlaced(std::clamp(first, 0, doc_.RowCount() - 1), count);
  }
}

void MotionTableModel::SetChecks(std::vector<Check> checks) {
  // The incoming list is padded with default checks or cut to the row count. Only check cells
  // whose state or findings differ, or which had no old entry, are signalled.
  checks.resize(static_cast<std::size_t>(doc_.RowCount()));
  std::vector<int> changed;
  for (std::size_t r = 0; r < checks.size(); ++r) {
    if (r >= checks_.size() || checks_[r].checked != checks[r].checked ||
        checks_[r].findings != checks[r].findings) {
      changed.push_back(static_cast<int>(r));
    }
  }
  checks_ = std::move(checks);
  for (int r : changed) emit dataChanged(index(r, kCheckCol), index(r, kCheckCol));
}

}  // namespace marlu
