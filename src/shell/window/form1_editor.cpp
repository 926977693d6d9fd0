// SPDX-License-Identifier: GPL-3.0-or-later
// The motion editor's entry in the drawing area's menu (F4 too), and what the editor may do with
// the robot: one line through Motion, or the rows through the motion-file player; the link held
// off while the user has taken the robot over; the editor's unsaved rows kept when the program is
// told to end.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include "analysis/editor_checks.h"
#include "platform/qt_utf8.h"
#include "shell/editor/motion_editor.h"
#include "shell/window/form1.h"

namespace marlu {

void Form1::BuildEditorEntry() {
  DrawingMenu->addSeparator();
  EditorAct = DrawingMenu->addAction(QString::fromUtf8("モーション編集"));
  EditorAct->setShortcut(QKeySequence(Qt::Key_F4));
  addAction(EditorAct);
  connect(EditorAct, &QAction::triggered, this, [this] { Editor_Open(); });
  link_.refusing = [this] { return manual_; };
  link_.AddListener([this](const LinkEvent& event) {
    if (event.kind == LinkEvent::Kind::Opened) linkName_ = std::string(event.text);
    if (event.kind == LinkEvent::Kind::Closed) linkName_.clear();
  });
  // What the editor captures is what the scroll bar shows.
  FollowChannel();
}

MotionControl::MotionFn Form1::LinkMotionEntry() {
  return [this](std::string& line, std::int16_t mode) {
    // Refused as the board refuses a line while it moves: not taken, answered in lower case.
    if (manual_) return motion_.StatusReply(true);
    return motion_.Motion(line, mode);
  };
}

void Form1::Editor_Open(const std::string& path) {
  const bool fresh = editor_ == nullptr;
  if (fresh) {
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
        [this] { return com_.IsComOpen() ? (linkName_.empty() ? "COM" : linkName_) : ""; },
        [this](bool on) { SetManualControl(on); },
        [this] {
          return PlayerRow{player_.PlayingRow(), player_.RowsBegun(), player_.RowBeganMs()};
        },
        [this](int button, const std::string& file) { player_.RunBtn_OLEDragDrop(button, {file}); },
        places_.recoveryFolder,
    };
    editor_ = new MotionEditor(std::move(host), this);
    // Beside the window, as the link monitor stands, so the figure stays in view.
    PlaceBeside(*editor_, editor_->size());
    // The checks on the figure that start-up made of the robot description, as the overlay's.
    if (postureModel_) editor_->SetChecker(PostureRowChecker(postureModel_));
  }
  if (!path.empty() && editor_->MayDiscard()) editor_->OpenPath(path);
  editor_->show();
  editor_->raise();
  editor_->activateWindow();
  if (fresh) QTimer::singleShot(0, editor_, [this] { editor_->OfferKept(); });
}

bool Form1::EditorMayClose() {
  if (editor_ == nullptr || discardEdits_) return true;
  return editor_->MayDiscard();
}

void Form1::KeepEdits() {
  if (editor_ == nullptr) return;
  std::string error;
  const std::string kept = editor_->KeepUnsaved(&error);
  if ((!kept.empty() || !error.empty()) && onEditsKept) onEditsKept(kept, error);
}

void Form1::FollowChannel() {
  // The value over the bar, letting the mouse through to it.
  channelValue_ = new QLabel(HScroll1);
  channelValue_->setAttribute(Qt::WA_TransparentForMouseEvents);
  channelValue_->setAlignment(Qt::AlignCenter);
  channelValue_->setStyleSheet(QStringLiteral("QLabel { background: transparent; color: #000; }"));
  QFont small = channelValue_->font();
  small.setPointSizeF(7);
  channelValue_->setFont(small);
  channelValue_->setGeometry(HScroll1->rect());
  // Between motions, for changes that come without a redraw (another channel chosen at the same
  // value); while a motion runs, every frame shows it (ShowFrame).
  auto* timer = new QTimer(this);
  timer->setInterval(100);
  connect(timer, &QTimer::timeout, this, [this] {
    if (!toolkit_.RunTimerEnabled()) ShowChannel();
  });
  timer->start();
}

void Form1::ShowChannel() {
  const int n = combo1Index_ + 1;
  bool changed = false;
  QString text;
  if (n >= 1 && n <= kChannels) {
    const int v = robot_.table.CurrentPos[n];
    // Called every frame: most frames leave this channel where the bar already shows it.
    if (shownChannel_ == std::pair{n, v} && HScroll1->value() == v) return;
    // Only shown: with its signals on, the bar would write the position back and redraw.
    if (!HScroll1->isSliderDown() && v >= HScroll1->minimum() && v <= HScroll1->maximum() &&
        HScroll1->value() != v) {
      const QSignalBlocker quiet(HScroll1);
      HScroll1->setValue(v);
      changed = true;
    }
    text = QString::asprintf("%02X", static_cast<unsigned>(v & 0xFF));
    const QString tip = QString(QChar(ChannelLetter(n))) + QStringLiteral(" ") +
                        Q(channelNames_[n]) + QStringLiteral("：") + text + QStringLiteral(" (") +
                        QString::number(v) + ')';
    if (HScroll1->toolTip() != tip) HScroll1->setToolTip(tip);
  }
  if (channelValue_->text() != text) {
    channelValue_->setText(text);
    changed = true;
  }
  // Painted now rather than scheduled: a frame of a motion is on the screen as drawn, the panel
  // included, before the frame loop lets events in.
  if (changed) HScroll1->repaint();
  shownChannel_ = {n, n >= 1 && n <= kChannels ? robot_.table.CurrentPos[n] : -1};
}

}  // namespace marlu
