// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The motion editor's rows as a table: the row number in the vertical header; 時間, the 24
// channels, 次 and 停止 edited in place and checked; 確認 with the posture checks' findings. Every
// edit goes through the undo stack.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "motions/motion_cells.h"
#include "motions/motion_document.h"
#include "motions/paste_links.h"
#include "robot/channel_table.h"

class QUndoStack;

namespace marlu {

class MotionTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kTimeCol = 0;
  static constexpr int kFirstChannelCol = 1;
  static constexpr int kStepCol = kFirstChannelCol + kChannels;
  static constexpr int kStopCol = kStepCol + 1;
  static constexpr int kCheckCol = kStopCol + 1;
  static constexpr int kColumns = kCheckCol + 1;

  // One row's findings: none (checked, nothing found), or texts; unchecked while `checked` is
  // false.
  struct Check {
    bool checked = false;
    std::vector<std::string> findings;
  };

  using Names = ChannelArray<std::string>;
  MotionTableModel(const ChannelTable& table, const Names& names, QUndoStack& undo,
                   QObject* parent = nullptr);

  const MotionDocument& Doc() const { return doc_; }
  // A new document; the undo stack is the caller's to clear.
  void Load(MotionDocument doc);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // Why row r's step (or stop target) leads nowhere; empty when it leads to a row.
  QString LinkFault(int r, bool stop) const;

  // The channel of a column, 0 for the other columns.
  static int ChannelOf(int column);
  // A row's number as the table shows it: two hex digits.
  static QString RowName(int r);

  // `text` into every one of `cells`, as one edit; refused as a whole (with the reason through
  // `refused`) when it does not fit one of them.
  bool SetCells(const QModelIndexList& cells, const QString& text);
  // Tab-separated rows of values pasted with their top-left at `at`; a single value fills
  // `selection` when that holds more than one cell. With the rows' `origin` known (copied here),
  // steps and stop targets follow the rows they named (RemapPastedLinks).
  bool Paste(const QModelIndex& at, const QModelIndexList& selection, const QString& text,
             const std::optional<PasteOrigin>& origin = std::nullopt);
  // The same rows inserted as new rows in front of row `at`, their values from column `left` on;
  // columns they lack come from the row before (the home pose at the top).
  bool PasteRows(int at, int left, const QString& text,
                 const std::optional<PasteOrigin>& origin = std::nullopt);
  // The smallest rectangle around `cells`, tab-separated, a line per row.
  QString CopyText(const QModelIndexList& cells) const;

  // Row edits, each one step of the undo stack. They select their rows through rowsPlaced.
  bool InsertRows(int at, std::vector<EditRow> rows, const QString& label);
  bool RemoveRowsAt(int first, int count);
  bool MoveRowsBy(int first, int count, int delta);
  bool MirrorRows(const std::vector<int>& rows);
  bool CopySideRows(const std::vector<int>& rows, bool leftToRight);

  // The row a playback plays now, marked; -1: none.
  void SetPlayingRow(int row);
  int PlayingRow() const { return playingRow_; }

  // What the undo stack's commands do.
  void ApplyRows(const std::vector<std::pair<int, EditRow>>& rows);
  void ApplySnapshot(const std::vector<EditRow>& rows, int selectFirst, int selectCount);

  // The logical home positions: a row that only asks gets them when a position is typed into it.
  std::array<std::uint8_t, kChannels> HomePose() const;

  // The 確認 column.
  void SetChecks(std::vector<Check> checks);

 signals:
  // A value or an edit was refused; the reason, for the status bar.
  void refused(const QString& message);
  // Something the user should know about an edit that was made (links to deleted rows).
  void reported(const QString& message);
  // Rows to select after a row edit, its undo or its redo.
  void rowsPlaced(int first, int count);
  // The rows' values changed (any edit, undo, redo or load).
  void rowsChanged();

 private:
  // The row with `text` in `column`; false with the reason when it does not fit there.
  bool Parse(int row, int column, std::string_view text, EditRow& out, QString& why) const;
  QString CellText(int row, int column, bool forEditing) const;
  // The pasted lines' steps and stop targets re-aimed (in place, as text) for rows landing at
  // `at`; what was cleared, for the status bar.
  QString RemapLines(PasteGrid& lines, int left, const PasteOrigin& origin, int at, int rows,
                     bool inserted);
  void PushRows(std::vector<std::pair<int, EditRow>> after, const QString& label);
  // A change to the rows `after`, selecting first..first+count-1, or on undo
  // undoFirst..undoFirst+undoCount-1.
  void PushSnapshot(const std::vector<EditRow>& after, const QString& label, int first, int count,
                    int undoFirst, int undoCount);

  const ChannelTable& table_;
  Names names_;
  QUndoStack& undo_;
  MotionDocument doc_;
  std::vector<Check> checks_;
  int playingRow_ = -1;
};

}  // namespace marlu
