// SPDX-License-Identifier: GPL-3.0-or-later
// The motion editor's row edits, each one step of the undo stack, and its copy and paste.
#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>
#include <climits>
#include <map>
#include <set>

#include "motions/mirror.h"
#include "motions/motion_cells.h"
#include "platform/qt_utf8.h"
#include "shell/editor/motion_table_model.h"

namespace marlu {
namespace {

// A change of some rows' values.
class RowsCommand : public QUndoCommand {
 public:
  // Holds full copies of only the touched rows, before and after. QUndoStack::push calls redo at
  // once, so pushing the command is what applies the edit. The model is held by reference and must
  // outlive the stack's commands.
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
  // Holds the whole row list on both sides, for edits that change row count or order. first/count
  // tell ApplySnapshot which rows to report as placed after redo; undoFirst/undoCount do the same
  // after undo.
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

// A line of nothing but blanks.
bool Blank(const std::vector<std::string>& values) {
  // A line counts as blank when its cells, joined and passed through TrimCellText, leave nothing;
  // a line of empty cells separated by tabs is blank.
  std::string joined;
  for (const std::string& v : values) joined += v;
  return TrimCellText(joined).empty();
}

}  // namespace

QString MotionTableModel::RemapLines(PasteGrid& lines, int left, const PasteOrigin& origin, int at,
                                     int rows, bool inserted) {
  // The step and stop column indices are made relative to the pasted grid's left edge; they may
  // fall outside the grid when those columns are not pasted. ReaimPasteGrid rewrites the link text
  // in lines in place and returns what it re-aimed.
  const std::vector<ReaimedLink> cleared =
      ReaimPasteGrid(lines, kStepCol - left, kStopCol - left, origin, at, rows, inserted);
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
  PasteGrid lines = ReadPasteGrid(text.toStdString());
  // A single value pasted over a multi-cell selection fills every selected cell, not just the
  // block starting at `at`.
  if (lines.size() == 1 && lines[0].size() == 1 && selection.size() > 1) {
    return SetCells(selection, Q(lines[0][0]));
  }
  if (!at.isValid()) return false;
  // Both size checks run before any parsing, so a paste that does not fit changes nothing.
  if (at.row() + static_cast<int>(lines.size()) > doc_.RowCount()) {
    emit refused(Q("貼り付ける行が表の終わりを越えています。"));
    return false;
  }
  for (const std::vector<std::string>& values : lines) {
    if (at.column() + static_cast<int>(values.size()) > kColumns) {
      emit refused(Q("貼り付ける列が表の終わりを越えています。"));
      return false;
    }
  }
  std::map<int, EditRow> rows;
  for (std::size_t dr = 0; dr < lines.size(); ++dr) {
    const std::vector<std::string>& values = lines[dr];
    const int r = at.row() + static_cast<int>(dr);
    for (int dc = 0; dc < static_cast<int>(values.size()); ++dc) {
      const int c = at.column() + dc;
      if (c == kCheckCol) continue;
      // try_emplace copies the document row only the first time, so several cells in one row are
      // parsed into the same copy. Nothing touches doc_ until every cell has parsed; the first
      // failure refuses the whole paste.
      auto [it, fresh] = rows.try_emplace(r, doc_.Row(r));
      QString why;
      if (!Parse(r, c, values[static_cast<std::size_t>(dc)], it->second, why)) {
        emit refused(why);
        return false;
      }
    }
  }
  // A paste that covered only the check column has nothing to write.
  if (rows.empty()) return false;
  // Re-aimed once the values are known to fit, so a refused paste says nothing about links.
  QString said;
  if (origin) {
    said = RemapLines(lines, at.column(), *origin, at.row(), doc_.RowCount(), false);
    // Only the step and stop cells are parsed again, from the re-aimed text, over the values the
    // first pass put in those columns. Their result is not checked.
    for (std::size_t dr = 0; dr < lines.size(); ++dr) {
      const int r = at.row() + static_cast<int>(dr);
      for (int c : {kStepCol, kStopCol}) {
        const int dc = c - at.column();
        if (dc < 0 || dc >= static_cast<int>(lines[dr].size())) continue;
        QString why;
        Parse(r, c, lines[dr][static_cast<std::size_t>(dc)], rows[r], why);
      }
    }
  }
  // The whole paste, however many rows and cells, becomes one undo step.
  PushRows({rows.begin(), rows.end()}, Q("貼り付け"));
  // After the edit, which clears the status bar.
  if (!said.isEmpty()) emit reported(said);
  return true;
}

bool MotionTableModel::PasteRows(int at, int left, const QString& text,
                                 const std::optional<PasteOrigin>& origin) {
  // at may equal RowCount, which inserts the new rows after the last row.
  if (at < 0 || at > doc_.RowCount() || left < 0 || left >= kColumns) return false;
  PasteGrid lines = ReadPasteGrid(text.toStdString());
  if (lines.empty() || (lines.size() == 1 && Blank(lines[0]))) {
    emit refused(Q("貼り付けるものがありません。"));
    return false;
  }
  for (const std::vector<std::string>& values : lines) {
    if (left + static_cast<int>(values.size()) > kColumns) {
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
  // Only a moving (non-inert) row before `at` lends its time and pose; otherwise the new rows
  // start from the home pose.
  if (at > 0 && doc_.Row(at - 1).inert.empty()) {
    base.time = doc_.Row(at - 1).time;
    base.pos = doc_.Row(at - 1).pos;
  }
  base.step.kind = RowLink::Kind::Next;
  MotionDocument next = doc_;
  std::string why;
  // The insertion is tried on a copy, so a refused insert leaves the table as it was.
  if (!next.Insert(at, std::vector<EditRow>(static_cast<std::size_t>(count), base), &why)) {
    if (!why.empty()) emit refused(Q(why));
    return false;
  }
  // Values parsed against the document they land in, so steps and stop targets name its rows.
  MotionDocument before = std::move(doc_);
  // Parse reads doc_, so doc_ is briefly set to the expanded document and restored before anything
  // is pushed. PushSnapshot takes doc_.Rows() as the before state, which must be the unexpanded
  // table.
  doc_ = next;
  bool ok = true;
  QString refusal;
  for (int i = 0; i < count && ok; ++i) {
    const int r = at + i;
    EditRow row = doc_.Row(r);
    const std::vector<std::string>& values = lines[static_cast<std::size_t>(i)];
    for (int dc = 0; dc < static_cast<int>(values.size()) && ok; ++dc) {
      if (left + dc == kCheckCol) continue;
      ok = Parse(r, left + dc, values[static_cast<std::size_t>(dc)], row, refusal);
    }
    doc_.SetRow(r, row);
  }
  next = std::move(doc_);
  doc_ = std::move(before);
  if (!ok) {
    emit refused(refusal);
    return false;
  }
  // After redo the pasted rows are reported as placed; after undo only the single row at `at` is.
  PushSnapshot(next.Rows(), Q("行として貼り付け"), at, count, at, 1);
  if (!said.isEmpty()) emit reported(said);
  return true;
}

QString MotionTableModel::CopyText(const QModelIndexList& cells) const {
  if (cells.isEmpty()) return {};
  // The copy covers the selection's bounding rectangle, so unselected cells inside it are copied
  // too. Cells are tab-separated, each row ends with a newline, and the editing form of the text
  // is used so the result pastes back.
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
  // The before copies are read from doc_ when the command is pushed, which must happen before the
  // edit is applied.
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
  // After redo the row now at `first` is reported as placed, clamped to the last remaining row;
  // after undo the removed rows are. When no rows remain, ApplySnapshot reports nothing.
  PushSnapshot(next.Rows(), Q("行の削除"), std::min(first, next.RowCount() - 1), 1, first, count);
  if (!broken.empty()) {
    QStringList parts;
    for (const BrokenLink& b : broken) {
      // Links into the deleted rows keep their numbers and are listed with the rows they pointed
      // at, capped to 0..255 for naming.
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
  // After redo the moved rows are reported at their new place; after undo at their old one.
  PushSnapshot(next.Rows(), Q("行の移動"), first + delta, count, first, count);
  return true;
}

bool MotionTableModel::MirrorRows(const std::vector<int>& rows) {
  std::vector<std::pair<int, EditRow>> after;
  int clamped = 0;
  // The set drops duplicate row numbers and visits rows in ascending order. Rows outside the table
  // and inert rows are skipped.
  for (int r : std::set<int>(rows.begin(), rows.end())) {
    if (r < 0 || r >= doc_.RowCount() || !doc_.Row(r).inert.empty()) continue;
    EditRow row = doc_.Row(r);
    // Each row's count of values held at the range ends is added up for the report. A mirrored row
    // is pushed even when mirroring left it unchanged.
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
    // Unlike mirroring, only rows the copy actually changed are kept, so a copy that changes
    // nothing pushes no undo step.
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

}  // namespace marlu
