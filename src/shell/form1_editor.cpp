// SPDX-License-Identifier: GPL-3.0-or-later
// The motion editor's entry in the drawing area's menu (F4 too), and what the editor may do with
// the robot: one line through Motion, or the rows through the motion-file player.
#include <QAction>
#include <QMenu>

#include "shell/editor_checks.h"
#include "shell/form1.h"
#include "shell/motion_editor.h"

namespace marlu {

void Form1::BuildEditorEntry() {
  DrawingMenu->addSeparator();
  EditorAct = DrawingMenu->addAction(QString::fromUtf8("モーション編集"));
  EditorAct->setShortcut(QKeySequence(Qt::Key_F4));
  addAction(EditorAct);
  connect(EditorAct, &QAction::triggered, this, [this] { Editor_Open(); });
}

void Form1::Editor_Open(const std::string& path) {
  if (editor_ == nullptr) {
    MotionEditorHost host{
        toolkit_,
        files_,
        robot_.table,
        channelNames_,
        [this](std::string& line) { motion_.Motion(line, 0); },
        [this](const MotionTable& table, int first) { player_.PlayTable(table, first); },
        [this] { player_.StopBtn_Click(); },
        [this] { return toolkit_.RunTimerEnabled() || player_.Playing(); },
        places_.saveFolder,
    };
    editor_ = new MotionEditor(std::move(host), this);
    editor_->move(frameGeometry().topLeft() + QPoint(40, 40));
    // The checks on the figure that start-up made of the robot description, as the overlay's.
    if (postureModel_) editor_->SetChecker(PostureRowChecker(postureModel_));
  }
  if (!path.empty() && editor_->MayDiscard()) editor_->OpenPath(path);
  editor_->show();
  editor_->raise();
  editor_->activateWindow();
}

bool Form1::EditorMayClose() {
  if (editor_ == nullptr || discardEdits_) return true;
  return editor_->MayDiscard();
}

}  // namespace marlu
