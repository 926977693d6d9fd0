// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The motion editor モーション編集: one motion file's rows as a table under a plot of the chosen
// channels over time, edited in place with undo, tried on the figure a row or the whole file at a
// time, and saved canonically.

#include <QMainWindow>
#include <QMessageBox>
#include <QUndoStack>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/text_files.h"
#include "common/toolkit.h"
#include "motions/playback_path.h"
#include "robot/channel_table.h"
#include "shell/editor/motion_table_model.h"

class QAction;
class QLabel;
class QMenu;
class QTableView;
class QTimer;

namespace marlu {

class FigurePreview;
class MotionPlot;
class PoseLibrary;

// The row the motion-file player plays now (-1: none). `pass` counts the rows it has begun, so a
// row played again is a new pass; `sinceMs` is when this one began (the toolkit's clock).
struct PlayerRow {
  int row = -1;
  std::uint64_t pass = 0;
  std::uint32_t sinceMs = 0;
};

// What the editor needs of the rest of the program.
struct MotionEditorHost {
  ToolkitServices& toolkit;
  const TextFiles& files;
  const ChannelTable& table;
  MotionTableModel::Names names;
  // One pose line to Motion, which returns at once (the figure then moves on its own).
  std::function<void(std::string& line)> playLine;
  // The motion-file player on these rows from a row on; returns when the playback has ended.
  std::function<void(const MotionTable& table, int first)> playTable;
  // The player's stop button.
  std::function<void()> stop;
  // A motion (from the link or a file) or a playback runs: the editor does not move the robot.
  std::function<bool()> busy;
  // Where a new file is saved unless the user chooses another folder.
  std::string saveFolder;
  // The link's name while a port is open (a controlling program may hold the robot); empty when
  // none is.
  std::function<std::string()> linkName = [] { return std::string(); };
  // 手動操作: the user takes the robot over, and the link's lines are refused while it is on.
  std::function<void(bool on)> setManual = [](bool) {};
  // The row the player plays now.
  std::function<PlayerRow()> playing = [] { return PlayerRow{}; };
  // Registers a file on motion button 0 or 1, as a drop of it there does.
  std::function<void(int button, const std::string& path)> registerFile = [](int,
                                                                             const std::string&) {};
  // The per-user data folder: unsaved edits kept on a signal, the pose library. Empty: none.
  std::string dataFolder;
};

class MotionEditor : public QMainWindow {
  Q_OBJECT
 public:
  explicit MotionEditor(MotionEditorHost host, QWidget* parent = nullptr);
  ~MotionEditor() override;

  // Opens the file at `path` (UTF-8) without asking about unsaved changes; a path where no file
  // is yet starts an empty file to be saved there. False when the file could not be read.
  bool OpenPath(const std::string& path);
  // Saves to the file's path, or asks for one first. False when nothing was saved.
  bool Save();
  // Saves to `path`: written to a temporary file and renamed over the old one.
  bool SaveTo(const std::string& path);
  // Whether the user lets unsaved changes go (after saving them, or not): asks when there are
  // any. False: cancelled.
  bool MayDiscard();
  bool Modified() const { return !undo_.isClean(); }
  const std::string& Path() const { return path_; }

  // The checks behind the 確認 column; none at first.
  void SetChecker(RowChecker checker);

  // Row commands, on the selection.
  void AddPose_Click();
  void Insert_Click();
  void Duplicate_Click();
  void Delete_Click();
  void Move_Click(int delta);
  void Mirror_Click();
  // Plays row r as one motion line.
  void PlayRow(int r);
  // Plays the rows from the selected row on through the motion-file player.
  void Play_Click();
  void Copy_Click();
  void Paste_Click();
  // The clipboard's rows inserted as new rows after the selection.
  void PasteRows_Click();
  // The selected rows' channels of one side copied to the other, mirrored (左→右 or 右→左).
  void CopySide_Click(bool leftToRight);
  // Registers the file (saved first when it has unsaved changes) on motion button 0 or 1.
  void Register_Click(int button);
  // The whole rows of the selection selected.
  void SelectWholeRows();
  // 手動操作 on or off.
  void Manual_Toggled(bool on);

  // The rows selected (or the current row), in order.
  std::vector<int> SelectedRows() const;
  // Selects rows first..first+count-1.
  void SelectRows(int first, int count);

  MotionTableModel& Model() { return model_; }
  QUndoStack& Undo() { return undo_; }
  QTableView* Table = nullptr;
  MotionPlot* Plot = nullptr;
  FigurePreview* Preview = nullptr;
  PoseLibrary* Library = nullptr;
  // Row r's pose kept in the pose library under `name`; a pose of it inserted after the selection.
  bool StorePose(int r, const QString& name);
  bool InsertPose(const QString& name);
  // Asked for a pose's name (the tests answer for the user); empty: cancelled.
  std::function<QString()> askPoseName;
  QLabel* StatusLabel = nullptr;
  // Shown while 手動操作 is on.
  QLabel* ManualLabel = nullptr;
  QAction* OpenAct = nullptr;
  QAction* SaveAct = nullptr;
  QAction* SaveAsAct = nullptr;
  QAction* AddPoseAct = nullptr;
  QAction* InsertAct = nullptr;
  QAction* DuplicateAct = nullptr;
  QAction* DeleteAct = nullptr;
  QAction* UpAct = nullptr;
  QAction* DownAct = nullptr;
  QAction* MirrorAct = nullptr;
  QAction* PlayAct = nullptr;
  QAction* StopAct = nullptr;
  QAction* UndoAct = nullptr;
  QAction* RedoAct = nullptr;
  QAction* CopyAct = nullptr;
  QAction* PasteAct = nullptr;
  QAction* PasteRowsAct = nullptr;
  QAction* SelectRowAct = nullptr;
  QAction* LeftToRightAct = nullptr;
  QAction* RightToLeftAct = nullptr;
  QAction* Register1Act = nullptr;
  QAction* Register2Act = nullptr;
  QAction* ManualAct = nullptr;
  QAction* CloseAct = nullptr;
  // The 表示 menu; the views add their entries.
  QMenu* ViewMenu = nullptr;
  // The row the last playback from the editor plays now; -1 when none plays.
  int PlayingRow() const { return playingRow_; }

  // Unsaved edits kept in the data folder (the program ends on a signal): the file's path, or
  // empty when there was nothing to keep or it could not be written (`error` says why then).
  std::string KeepUnsaved(std::string* error);
  // Kept edits from an earlier run, offered when the editor opens: 開く restores them (the file
  // they belong to stays as it was until saved), 削除 removes them, else they are offered again.
  void OfferKept();
  // Answers the offer (the tests answer for the user): Yes opens, Discard removes, else later.
  std::function<QMessageBox::StandardButton(const QString& text)> askRestore;

  // The status bar's message.
  QString StatusText() const;
  void ShowStatus(const QString& text);

  // Asked on closing or opening with unsaved changes: Save, Discard or Cancel. A message box,
  // unless replaced (the tests answer for the user); with no screen nobody could answer, and the
  // changes are kept by cancelling.
  std::function<QMessageBox::StandardButton()> askSave;
  // Asked for a file name: to open (false) or to save under (true); empty when cancelled.
  std::function<QString(bool save)> askPath;

  // Brings the plot and the checks up to date now, not at the next turn of the event loop.
  void Refresh();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildActions();
  void BuildLibrary();
  void ShowTitle();
  void Open_Click();
  void SaveAs_Click();
  void RowsChanged();
  void ShowPlot();
  // The preview: the current row's pose, or the pose at a time of the timeline.
  void ShowPreview();
  void ShowPreviewAt(double ms);
  // The current row's pose with `text` typed (not yet confirmed) into `cell`.
  void ShowTyped(const QModelIndex& cell, const QString& text);
  // Checks due rows; at most `budget` of them now, the rest at later turns of the event loop.
  void RunChecks(int budget);
  // Follows the player while the editor's playback runs: the row it plays, and the end.
  void WatchPlaying();
  void ShowPlaying(const PlayerRow& now);
  // The clipboard's rows and where they came from, when this program copied them.
  std::optional<PasteOrigin> ClipboardOrigin(int* left) const;
  QString DocToken() const;
  // The row in front of which new rows go, after the selection.
  int RowAfterSelection() const;
  bool Refused();

  MotionEditorHost host_;
  QUndoStack undo_;
  MotionTableModel model_;
  std::string path_;
  RowChecker checker_;
  // Per row: the motion last checked and its findings.
  std::vector<RowMotion> checkedMotions_;
  std::vector<MotionTableModel::Check> checks_;
  bool checksDue_ = false;
  bool discardConfirmed_ = false;
  int playingRow_ = -1;
  std::uint64_t playingPass_ = 0;
  QTimer* playWatch_ = nullptr;
  // The kept edits that were opened; removed once they are saved or let go.
  std::string keptFile_;
  void DropKept();
  // The answer to the offer of kept edits at `path`.
  void TakeKept(QMessageBox::StandardButton answer, const QString& path);
  // Counts documents opened, so a paste knows whether it comes from the same one.
  int docSerial_ = 0;
};

}  // namespace marlu
