// SPDX-License-Identifier: GPL-3.0-or-later
// The motion editor's commands: a menu bar with every one of them and its key, and a tool bar of
// the common ones whose buttons keep their places whatever the undo stack holds.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QToolBar>

#include "platform/qt_utf8.h"
#include "shell/editor/motion_editor.h"

namespace marlu {
namespace {

// The tool tip names the key, as the menu does.
void NameKey(QAction* a) {
  QString tip = a->text();
  tip.remove('&');
  const QKeySequence key = a->shortcut();
  if (!key.isEmpty()) tip += QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + ')';
  a->setToolTip(tip);
}

}  // namespace

void MotionEditor::BuildActions() {
  const auto make = [this](const char* text, QKeySequence key, auto slot) {
    auto* a = new QAction(Q(text), this);
    if (!key.isEmpty()) a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, slot);
    addAction(a);
    NameKey(a);
    return a;
  };
  OpenAct = make("開く", QKeySequence(Qt::CTRL | Qt::Key_O), &MotionEditor::Open_Click);
  SaveAct = make("保存", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { Save(); });
  // Not QKeySequence::SaveAs, which is empty on some desktops.
  SaveAsAct = make("名前を付けて保存", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                   &MotionEditor::SaveAs_Click);
  Register1Act =
      make("動作１に登録", QKeySequence(Qt::CTRL | Qt::Key_1), [this] { Register_Click(0); });
  Register2Act =
      make("動作２に登録", QKeySequence(Qt::CTRL | Qt::Key_2), [this] { Register_Click(1); });
  CloseAct = make("閉じる", QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });

  // Labels that do not change with what there is to undo: the buttons beside them stay in place;
  // what would be undone is in the tool tip.
  UndoAct = make("元に戻す", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undo_.undo(); });
  RedoAct = make("やり直し", QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { undo_.redo(); });
  RedoAct->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  const auto showUndo = [this] {
    UndoAct->setEnabled(undo_.canUndo());
    RedoAct->setEnabled(undo_.canRedo());
    NameKey(UndoAct);
    NameKey(RedoAct);
    if (undo_.canUndo())
      UndoAct->setToolTip(UndoAct->toolTip() + QStringLiteral("：") + undo_.undoText());
    if (undo_.canRedo())
      RedoAct->setToolTip(RedoAct->toolTip() + QStringLiteral("：") + undo_.redoText());
  };
  connect(&undo_, &QUndoStack::indexChanged, this, showUndo);
  connect(&undo_, &QUndoStack::cleanChanged, this, showUndo);
  CopyAct = make("コピー", QKeySequence(Qt::CTRL | Qt::Key_C), &MotionEditor::Copy_Click);
  PasteAct = make("貼り付け", QKeySequence(Qt::CTRL | Qt::Key_V), &MotionEditor::Paste_Click);
  PasteRowsAct = make("行として貼り付け", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
                      &MotionEditor::PasteRows_Click);
  SelectRowAct =
      make("行を選択", QKeySequence(Qt::SHIFT | Qt::Key_Space), &MotionEditor::SelectWholeRows);

  AddPoseAct = make("現在の姿勢を追加", QKeySequence(Qt::CTRL | Qt::Key_Return),
                    &MotionEditor::AddPose_Click);
  InsertAct = make("挿入", QKeySequence(Qt::CTRL | Qt::Key_Insert), &MotionEditor::Insert_Click);
  DuplicateAct = make("複製", QKeySequence(Qt::CTRL | Qt::Key_D), &MotionEditor::Duplicate_Click);
  DeleteAct = make("削除", QKeySequence(Qt::CTRL | Qt::Key_Delete), &MotionEditor::Delete_Click);
  UpAct = make("上へ", QKeySequence(Qt::ALT | Qt::Key_Up), [this] { Move_Click(-1); });
  DownAct = make("下へ", QKeySequence(Qt::ALT | Qt::Key_Down), [this] { Move_Click(1); });
  MirrorAct = make("左右反転", QKeySequence(Qt::CTRL | Qt::Key_M), &MotionEditor::Mirror_Click);
  LeftToRightAct =
      make("左→右", QKeySequence(Qt::CTRL | Qt::Key_L), [this] { CopySide_Click(true); });
  RightToLeftAct =
      make("右→左", QKeySequence(Qt::CTRL | Qt::Key_R), [this] { CopySide_Click(false); });

  PlayAct = make("再生", QKeySequence(Qt::Key_F5), &MotionEditor::Play_Click);
  StopAct = make("停止", QKeySequence(Qt::SHIFT | Qt::Key_F5), [this] { host_.stop(); });
  ManualAct = make("手動操作", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), [] {});
  ManualAct->setCheckable(true);
  connect(ManualAct, &QAction::toggled, this, &MotionEditor::Manual_Toggled);
  NameKey(ManualAct);
  // Enter belongs to the cell being edited as well; the table takes it only when none is.
  auto* tryRow = new QAction(Q("行を試す") + QStringLiteral("\tEnter"), this);
  connect(tryRow, &QAction::triggered, this, [this] { PlayRow(Table->currentIndex().row()); });

  QMenu* file = menuBar()->addMenu(Q("ファイル(&F)"));
  file->addActions({OpenAct, SaveAct, SaveAsAct});
  file->addSeparator();
  file->addActions({Register1Act, Register2Act});
  file->addSeparator();
  file->addAction(CloseAct);
  QMenu* edit = menuBar()->addMenu(Q("編集(&E)"));
  edit->addActions({UndoAct, RedoAct});
  edit->addSeparator();
  edit->addActions({CopyAct, PasteAct, PasteRowsAct});
  edit->addSeparator();
  edit->addAction(SelectRowAct);
  QMenu* rows = menuBar()->addMenu(Q("行(&R)"));
  rows->addActions({AddPoseAct, InsertAct, DuplicateAct, DeleteAct, UpAct, DownAct});
  rows->addSeparator();
  rows->addActions({MirrorAct, LeftToRightAct, RightToLeftAct});
  QMenu* play = menuBar()->addMenu(Q("再生(&P)"));
  play->addActions({tryRow, PlayAct, StopAct});
  play->addSeparator();
  play->addAction(ManualAct);
  ViewMenu = menuBar()->addMenu(Q("表示(&V)"));

  auto* bar = addToolBar(Q("編集"));
  bar->setMovable(false);
  bar->addActions({OpenAct, SaveAct, SaveAsAct});
  bar->addSeparator();
  bar->addActions({UndoAct, RedoAct});
  bar->addSeparator();
  // The rest are in the menus: a bar wider than the window would hide 再生 behind its overflow.
  bar->addActions({AddPoseAct, InsertAct, DuplicateAct, DeleteAct});
  bar->addSeparator();
  bar->addActions({PlayAct, StopAct, ManualAct});
  showUndo();
}

}  // namespace marlu
