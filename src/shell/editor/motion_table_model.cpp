// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/editor/motion_table_model.h"

#include <QBrush>
#include <QColor>
#include <QRegularExpression>
#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>
#include <climits>
#include <map>
#include <set>

#include "common/numtext.h"
#include "motions/mirror.h"
#include "motions/motion_recorder.h"
#include "platform/qt_utf8.h"

namespace marlu {
namespace {

// A change of some rows' values.
class RowsCommand : public QUndoCommand {
 public:
  RowsCommand(MotionTableModel& model, std::vector<std::pair<int, EditRow>> before,
              std::vector<std::pair<int, EditRow>> after, const QString& label)
      : QUndoCommand(label), model_(model), before_(std::move(before)), after_(std::move(after)) {}
  void undo() override { model_.ApplyRows(before_); }
  void redo() override { model_.ApplyRows(after_); }

 private:
  MotionTableModel& model_;
  std::vector<std::pair<int, EditRow>> before_;
  std::vector<std::pair<int, EditRow>> after_;
};

// A change of the rows themselves: all of them before and after, ids and links included.
class SnapshotCommand : public QUndoCommand {
 public:
  SnapshotCommand(MotionTableModel& model, std::vector<EditRow> before, std::vector<EditRow> after,
                  const QString& label, int first, int count, int undoFirst, int undoCount)
      : QUndoCommand(label),
        model_(model),
        before_(std::move(before)),
        after_(std::move(after)),
        first_(first),
        count_(count),
        undoFirst_(undoFirst),
        undoCount_(undoCount) {}
  void undo() override { model_.ApplySnapshot(before_, undoFirst_, undoCount_); }
  void redo() override { model_.ApplySnapshot(after_, first_, count_); }

 private:
  MotionTableModel& model_;
  std::vector<EditRow> before_;
  std::vector<EditRow> after_;
  int first_, count_, undoFirst_, undoCount_;
};

QString Hex2(int v) {
  std::string s;
  AppendHex2(s, v, true);
  return QString::fromLatin1(s.data(), 2);
}

// A hexadecimal number of 1 to `digits` digits, blanks around it allowed; -1 when it is not one.
int ParseHex(const QString& text, int digits) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t.size() > digits) return -1;
  bool ok = false;
  const int v = t.toInt(&ok, 16);
  return ok && v >= 0 ? v : -1;
}

QString RowName(int r) { return Hex2(r); }

}  // namespace

MotionTableModel::MotionTableModel(const ChannelTable& table, const Names& names, QUndoStack& undo,
                                   QObject* parent)
    : QAbstractTableModel(parent), table_(table), names_(names), undo_(undo) {}

void MotionTableModel::Load(MotionDocument doc) {
  beginResetModel();
  doc_ = std::move(doc);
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
  return column >= kFirstChannelCol && column < kFirstChannelCol + kChannels
             ? column - kFirstChannelCol + 1
             : 0;
}

std::array<std::uint8_t, kChannels> MotionTableModel::HomePose() const {
  std::array<std::uint8_t, kChannels> pose{};
  for (int n = 1; n <= kChannels; ++n) {
    pose[static_cast<std::size_t>(n - 1)] = static_cast<std::uint8_t>(
        RecordedLogical(table_, n, table_.NeutralPos[static_cast<std::size_t>(n)] & 0xFF));
  }
  return pose;
}

QString MotionTableModel::CellText(int r, int c, bool forEditing) const {
  const EditRow& row = doc_.Row(r);
  if (c == kStepCol) {
    const int step = doc_.StepOf(r);
    // Steps count in decimal, rows in hex: the row it leads to, so the two need not be reckoned.
    if (forEditing || step == 0) return Q(StepText(step));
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
  if (!row.inert.empty()) return forEditing ? QString() : QStringLiteral("—");
  if (c == kTimeCol) {
    if (forEditing) return Hex2(row.time);
    return Hex2(row.time) + QStringLiteral(" (") + QString::number(std::max(row.time * 16, 1)) +
           QStringLiteral("ms)");
  }
  return Hex2(row.pos[static_cast<std::size_t>(ChannelOf(c) - 1)]);
}

QString MotionTableModel::LinkFault(int r, bool stop) const {
  if (stop) {
    const int target = doc_.StopOf(r);
    if (target != 0 && (target < 0 || target >= doc_.RowCount())) {
      return Q("停止先の行 ") + QString::asprintf("%02X", static_cast<unsigned>(target)) +
             Q(" はありません：停止の後はこの行で再生が終わります。");
    }
    return {};
  }
  const int step = doc_.StepOf(r);
  const int target = r + step;
  if (step != 0 && (target < 0 || target >= doc_.RowCount())) {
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
    if (n > 0) return Q(names_[static_cast<std::size_t>(n)]);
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
  if (index.column() != kCheckCol) f |= Qt::ItemIsEditable;
  return f;
}

bool MotionTableModel::Parse(int r, int c, const QString& text, EditRow& row, QString& why) const {
  if (c == kCheckCol) return true;
  if (c == kStepCol) {
    const QString t = text.trimmed();
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (!ok || v < -32768 || v > 32767) {
      why = Q("次には -32768～+32767 の整数を入力してください：「") + text + Q("」");
      return false;
    }
    row.step = doc_.StepLink(r, v);
    return true;
  }
  if (c == kStopCol) {
    const int v = ParseHex(text, 4);
    if (v < 0 || v > 0x7FFF) {
      why = Q("停止には16進数 00～7FFF を入力してください：「") + text + Q("」");
      return false;
    }
    row.stop = doc_.StopLink(v);
    return true;
  }
  const int v = ParseHex(text, 2);
  if (v < 0) {
    why = Q(c == kTimeCol ? "時間" : "位置") + Q("には16進数 00～FF を入力してください：「") +
          text + Q("」");
    return false;
  }
  if (!row.inert.empty()) {
    // A row that only asked becomes a pose, from the home pose.
    row.inert.clear();
    row.pos = HomePose();
  }
  if (c == kTimeCol) {
    row.time = v;
  } else {
    row.pos[static_cast<std::size_t>(ChannelOf(c) - 1)] = static_cast<std::uint8_t>(v);
  }
  return true;
}

bool MotionTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid()) return false;
  return SetCells({index}, value.toString());
}

bool MotionTableModel::SetCells(const QModelIndexList& cells, const QString& text) {
  std::map<int, EditRow> rows;
  for (const QModelIndex& i : cells) {
    if (!i.isValid() || i.column() == kCheckCol || i.row() >= doc_.RowCount()) continue;
    auto [it, fresh] = rows.try_emplace(i.row(), doc_.Row(i.row()));
    QString why;
    if (!Parse(i.row(), i.column(), text, it->second, why)) {
      emit refused(why);
      return false;
    }
  }
  if (rows.empty()) return false;
  PushRows({rows.begin(), rows.end()}, Q("値の入力"));
  return true;
}

namespace {

std::vector<QStringList> PastedLines(const QString& text) {
  QString body = text;
  while (body.endsWith('\n') || body.endsWith('\r')) body.chop(1);
  std::vector<QStringList> lines;
  for (const QString& line : body.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    lines.push_back(line.split('\t'));
  }
  return lines;
}

}  // namespace

QString MotionTableModel::RemapLines(std::vector<QStringList>& lines, int left,
                                     const PasteOrigin& origin, int at, int rows, bool inserted) {
  const int stepAt = kStepCol - left;
  const int stopAt = kStopCol - left;
  std::vector<PastedLink> links(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const QStringList& values = lines[i];
    bool ok = false;
    if (stepAt >= 0 && stepAt < values.size()) {
      const int v = values[stepAt].trimmed().toInt(&ok, 10);
      if (ok) links[i].step = v;
    }
    if (stopAt >= 0 && stopAt < values.size()) {
      const int v = ParseHex(values[stopAt], 4);
      if (v >= 0) links[i].stop = v;
    }
  }
  std::vector<ReaimedLink> cleared;
  const std::vector<PastedLink> out = RemapPastedLinks(links, origin, at, rows, inserted, &cleared);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (out[i].step) lines[i][stepAt] = Q(StepText(*out[i].step));
    if (out[i].stop) lines[i][stopAt] = Q(StopText(*out[i].stop));
  }
  if (cleared.empty()) return {};
  QStringList parts;
  for (const ReaimedLink& c : cleared) {
    parts << Q("行 ") + RowName(c.row) + Q(c.stop ? " の停止" : " の次") + Q("（元の行 ") +
                 RowName(std::clamp(c.target, 0, 255)) + Q("）");
  }
  return Q("一緒に貼り付けていない行を指していたので、貼り付けた行の次の行 ") +
         RowName(std::min(at + static_cast<int>(lines.size()), 255)) + Q(" に向けました：") +
         parts.join(Q("、"));
}

bool MotionTableModel::Paste(const QModelIndex& at, const QModelIndexList& selection,
                             const QString& text, const std::optional<PasteOrigin>& origin) {
  std::vector<QStringList> lines = PastedLines(text);
  if (lines.size() == 1 && lines[0].size() == 1 && selection.size() > 1) {
    return SetCells(selection, lines[0][0]);
  }
  if (!at.isValid()) return false;
  if (at.row() + static_cast<int>(lines.size()) > doc_.RowCount()) {
    emit refused(Q("貼り付ける行が表の終わりを越えています。"));
    return false;
  }
  for (const QStringList& values : lines) {
    if (at.column() + values.size() > kColumns) {
      emit refused(Q("貼り付ける列が表の終わりを越えています。"));
      return false;
    }
  }
  std::map<int, EditRow> rows;
  for (std::size_t dr = 0; dr < lines.size(); ++dr) {
    const QStringList& values = lines[dr];
    const int r = at.row() + static_cast<int>(dr);
    for (int dc = 0; dc < values.size(); ++dc) {
      const int c = at.column() + dc;
      if (c == kCheckCol) continue;
      auto [it, fresh] = rows.try_emplace(r, doc_.Row(r));
      QString why;
      if (!Parse(r, c, values[dc], it->second, why)) {
        emit refused(why);
        return false;
      }
    }
  }
  if (rows.empty()) return false;
  // Re-aimed once the values are known to fit, so a refused paste says nothing about links.
  QString said;
  if (origin) {
    said = RemapLines(lines, at.column(), *origin, at.row(), doc_.RowCount(), false);
    for (std::size_t dr = 0; dr < lines.size(); ++dr) {
      const int r = at.row() + static_cast<int>(dr);
      for (int c : {kStepCol, kStopCol}) {
        const int dc = c - at.column();
        if (dc < 0 || dc >= lines[dr].size()) continue;
        QString why;
        Parse(r, c, lines[dr][dc], rows[r], why);
      }
    }
  }
  PushRows({rows.begin(), rows.end()}, Q("貼り付け"));
  // After the edit, which clears the status bar.
  if (!said.isEmpty()) emit reported(said);
  return true;
}

bool MotionTableModel::PasteRows(int at, int left, const QString& text,
                                 const std::optional<PasteOrigin>& origin) {
  if (at < 0 || at > doc_.RowCount() || left < 0 || left >= kColumns) return false;
  std::vector<QStringList> lines = PastedLines(text);
  if (lines.empty() || (lines.size() == 1 && lines[0].join(QString()).trimmed().isEmpty())) {
    emit refused(Q("貼り付けるものがありません。"));
    return false;
  }
  for (const QStringList& values : lines) {
    if (left + values.size() > kColumns) {
      emit refused(Q("貼り付ける列が表の終わりを越えています。"));
      return false;
    }
  }
  const int count = static_cast<int>(lines.size());
  const QString said =
      origin ? RemapLines(lines, left, *origin, at, doc_.RowCount() + count, true) : QString();
  // The new rows start as copies of the row before them, each going on to the next.
  EditRow base;
  base.pos = HomePose();
  if (at > 0 && doc_.Row(at - 1).inert.empty()) {
    base.time = doc_.Row(at - 1).time;
    base.pos = doc_.Row(at - 1).pos;
  }
  base.step.kind = RowLink::Kind::Next;
  MotionDocument next = doc_;
  std::string why;
  if (!next.Insert(at, std::vector<EditRow>(static_cast<std::size_t>(count), base), &why)) {
    if (!why.empty()) emit refused(Q(why));
    return false;
  }
  // Values parsed against the document they land in, so steps and stop targets name its rows.
  MotionDocument before = std::move(doc_);
  doc_ = next;
  bool ok = true;
  QString refusal;
  for (int i = 0; i < count && ok; ++i) {
    const int r = at + i;
    EditRow row = doc_.Row(r);
    const QStringList& values = lines[static_cast<std::size_t>(i)];
    for (int dc = 0; dc < values.size() && ok; ++dc) {
      if (left + dc == kCheckCol) continue;
      ok = Parse(r, left + dc, values[dc], row, refusal);
    }
    doc_.SetRow(r, row);
  }
  next = std::move(doc_);
  doc_ = std::move(before);
  if (!ok) {
    emit refused(refusal);
    return false;
  }
  PushSnapshot(next.Rows(), Q("行として貼り付け"), at, count, at, 1);
  if (!said.isEmpty()) emit reported(said);
  return true;
}

QString MotionTableModel::CopyText(const QModelIndexList& cells) const {
  if (cells.isEmpty()) return {};
  int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
  for (const QModelIndex& i : cells) {
    top = std::min(top, i.row());
    bottom = std::max(bottom, i.row());
    left = std::min(left, i.column());
    right = std::max(right, i.column());
  }
  QString out;
  for (int r = top; r <= bottom; ++r) {
    QStringList values;
    for (int c = left; c <= right; ++c) values << CellText(r, c, true);
    out += values.join('\t') + '\n';
  }
  return out;
}

void MotionTableModel::PushRows(std::vector<std::pair<int, EditRow>> after, const QString& label) {
  std::vector<std::pair<int, EditRow>> before;
  before.reserve(after.size());
  for (const auto& [r, row] : after) before.emplace_back(r, doc_.Row(r));
  undo_.push(new RowsCommand(*this, std::move(before), std::move(after), label));
}

void MotionTableModel::PushSnapshot(const std::vector<EditRow>& after, const QString& label,
                                    int first, int count, int undoFirst, int undoCount) {
  undo_.push(
      new SnapshotCommand(*this, doc_.Rows(), after, label, first, count, undoFirst, undoCount));
}

bool MotionTableModel::InsertRows(int at, std::vector<EditRow> rows, const QString& label) {
  MotionDocument next = doc_;
  const int count = static_cast<int>(rows.size());
  std::string why;
  if (!next.Insert(at, std::move(rows), &why)) {
    if (!why.empty()) emit refused(Q(why));
    return false;
  }
  PushSnapshot(next.Rows(), label, at, count, at, count);
  return true;
}

bool MotionTableModel::RemoveRowsAt(int first, int count) {
  MotionDocument next = doc_;
  std::vector<BrokenLink> broken;
  std::string why;
  if (!next.Remove(first, count, &broken, &why)) {
    if (!why.empty()) emit refused(Q(why));
    return false;
  }
  PushSnapshot(next.Rows(), Q("行の削除"), std::min(first, next.RowCount() - 1), 1, first, count);
  if (!broken.empty()) {
    QStringList parts;
    for (const BrokenLink& b : broken) {
      parts << Q("行 ") + RowName(b.row) + Q(b.stop ? " の停止" : " の次") + Q("（行 ") +
                   RowName(std::clamp(b.target, 0, 255)) + Q("）");
    }
    emit reported(Q("削除した行を指していたもの：") + parts.join(Q("、")) +
                  Q("。数はそのままです。"));
  }
  return true;
}

bool MotionTableModel::MoveRowsBy(int first, int count, int delta) {
  MotionDocument next = doc_;
  std::string why;
  if (!next.Move(first, count, delta, &why)) {
    if (!why.empty()) emit refused(Q(why));
    return false;
  }
  PushSnapshot(next.Rows(), Q("行の移動"), first + delta, count, first, count);
  return true;
}

bool MotionTableModel::MirrorRows(const std::vector<int>& rows) {
  std::vector<std::pair<int, EditRow>> after;
  int clamped = 0;
  for (int r : std::set<int>(rows.begin(), rows.end())) {
    if (r < 0 || r >= doc_.RowCount() || !doc_.Row(r).inert.empty()) continue;
    EditRow row = doc_.Row(r);
    clamped += MirrorPose(table_, row.pos);
    after.emplace_back(r, std::move(row));
  }
  if (after.empty()) return false;
  PushRows(std::move(after), Q("左右反転"));
  if (clamped > 0) {
    emit reported(Q("左右反転：") + QString::number(clamped) +
                  Q(" か所が 00～FF の範囲の端で止まりました。"));
  }
  return true;
}

bool MotionTableModel::CopySideRows(const std::vector<int>& rows, bool leftToRight) {
  std::vector<std::pair<int, EditRow>> after;
  int clamped = 0;
  for (int r : std::set<int>(rows.begin(), rows.end())) {
    if (r < 0 || r >= doc_.RowCount() || !doc_.Row(r).inert.empty()) continue;
    EditRow row = doc_.Row(r);
    clamped += CopySide(table_, row.pos, leftToRight);
    if (row != doc_.Row(r)) after.emplace_back(r, std::move(row));
  }
  if (after.empty()) return false;
  const char* label = leftToRight ? "左→右" : "右→左";
  PushRows(std::move(after), Q(label));
  if (clamped > 0) {
    emit reported(Q(label) + Q("：") + QString::number(clamped) +
                  Q(" か所が 00～FF の範囲の端で止まりました。"));
  }
  return true;
}

void MotionTableModel::SetPlayingRow(int row) {
  const int was = playingRow_;
  playingRow_ = row;
  for (int r : {was, row}) {
    if (r >= 0 && r < doc_.RowCount()) emit dataChanged(index(r, 0), index(r, kColumns - 1));
  }
  const int last = std::min(std::max(was, row), doc_.RowCount() - 1);
  const int first = std::max(std::min(was, row), 0);
  if (first <= last) emit headerDataChanged(Qt::Vertical, first, last);
}

void MotionTableModel::ApplyRows(const std::vector<std::pair<int, EditRow>>& rows) {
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
