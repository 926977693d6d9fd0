// SPDX-License-Identifier: GPL-3.0-or-later
// The motion editor's row commands on the selection: a row of the robot's pose added, rows
// inserted, duplicated, deleted, moved and mirrored, each one step of the undo stack.
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>
#include <set>

#include "motions/motion_recorder.h"
#include "platform/qt_utf8.h"
#include "shell/editor/motion_editor.h"

namespace marlu {
namespace {

// The motion time of a new row with no row before it to copy.
constexpr int kDefaultTime = 0x30;

}  // namespace

std::vector<int> MotionEditor::SelectedRows() const {
  std::set<int> rows;
  for (const QModelIndex& i : Table->selectionModel()->selectedIndexes()) rows.insert(i.row());
  if (rows.empty() && Table->currentIndex().isValid()) rows.insert(Table->currentIndex().row());
  return {rows.begin(), rows.end()};
}

void MotionEditor::SelectRows(int first, int count) {
  if (first < 0 || first >= model_.rowCount()) return;
  const int last = std::min(first + std::max(count, 1), model_.rowCount()) - 1;
  const int column = std::max(Table->currentIndex().column(), 0);
  Table->setCurrentIndex(model_.index(first, column));
  Table->selectionModel()->select(
      QItemSelection(model_.index(first, 0), model_.index(last, MotionTableModel::kColumns - 1)),
      QItemSelectionModel::ClearAndSelect);
  Table->scrollTo(model_.index(first, column));
}

int MotionEditor::RowAfterSelection() const {
  const std::vector<int> rows = SelectedRows();
  return rows.empty() ? model_.rowCount() : rows.back() + 1;
}

void MotionEditor::AddPose_Click() {
  EditRow row;
  const int at = RowAfterSelection();
  row.time = at > 0 && model_.Doc().Row(at - 1).inert.empty() ? model_.Doc().Row(at - 1).time
                                                              : kDefaultTime;
  for (int n = 1; n <= kChannels; ++n) {
    row.pos[static_cast<std::size_t>(n - 1)] = static_cast<std::uint8_t>(
        RecordedLogical(host_.table, n, host_.table.CurrentPos[n] & 0xFF));
  }
  row.step.kind = RowLink::Kind::Next;
  model_.InsertRows(at, {row}, Q("現在の姿勢を追加"));
}

void MotionEditor::Insert_Click() {
  const std::vector<int> rows = SelectedRows();
  const int at = rows.empty() ? model_.rowCount() : rows.front();
  // A copy of the pose before it (the home pose at the top), to be changed from there.
  EditRow row;
  row.time = kDefaultTime;
  row.pos = model_.HomePose();
  if (at > 0 && model_.Doc().Row(at - 1).inert.empty()) {
    row.time = model_.Doc().Row(at - 1).time;
    row.pos = model_.Doc().Row(at - 1).pos;
  }
  row.step.kind = RowLink::Kind::Next;
  model_.InsertRows(at, {row}, Q("挿入"));
}

void MotionEditor::Duplicate_Click() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  std::vector<EditRow> copies;
  for (int r : rows) {
    EditRow copy = model_.Doc().Row(r);
    copy.id = 0;
    copies.push_back(std::move(copy));
  }
  model_.InsertRows(rows.back() + 1, std::move(copies), Q("複製"));
}

void MotionEditor::Delete_Click() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  // Runs of neighbouring rows, from the bottom, so the rows above keep their numbers.
  undo_.beginMacro(Q("行の削除"));
  int end = static_cast<int>(rows.size());
  while (end > 0) {
    int begin = end - 1;
    while (begin > 0 &&
           rows[static_cast<std::size_t>(begin - 1)] == rows[static_cast<std::size_t>(begin)] - 1) {
      --begin;
    }
    model_.RemoveRowsAt(rows[static_cast<std::size_t>(begin)], end - begin);
    end = begin;
  }
  undo_.endMacro();
}

void MotionEditor::Move_Click(int delta) {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  if (rows.back() - rows.front() + 1 != static_cast<int>(rows.size())) {
    ShowStatus(Q("移動するには続いた行を選んでください。"));
    return;
  }
  model_.MoveRowsBy(rows.front(), static_cast<int>(rows.size()), delta);
}

void MotionEditor::Mirror_Click() { model_.MirrorRows(SelectedRows()); }

}  // namespace marlu
