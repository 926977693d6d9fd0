// SPDX-License-Identifier: GPL-3.0-or-later
// Recording what the robot was told: the drawing area's menu entries 記録開始 / 記録終了, the file
// they save, and the file the command line names.
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include "motions/pose_file.h"
#include "platform/qt_text_files.h"
#include "platform/qt_utf8.h"
#include "shell/window/form1.h"

namespace marlu {
namespace {

constexpr const char* kNothingRecordedMessage = "記録された動作がありません。";
constexpr const char* kFullMessage =
    "記録が256行に達したので、記録を止めました。「記録終了」で保存してください。";
constexpr const char* kFullToFileMessage =
    "記録が256行に達したので、記録を止めました。終了時に保存します。";
constexpr const char* kDefaultRecordName = "記録1.txt";
// A recording kept when the program ended before it was saved: the name says when.
constexpr const char* kRecoveredPrefix = "記録_未保存_";
// Names tried for one second's recovery before giving up.
constexpr int kRecoveryNames = 1000;

}  // namespace

void Form1::BuildRecording() {
  // Beside the link monitor's entry, before saving the picture (appended when there is none).
  RecStart = new QAction(Q("記録開始"), DrawingMenu);
  RecStop = new QAction(Q("記録終了"), DrawingMenu);
  DrawingMenu->insertAction(SavePictureAct, RecStart);
  DrawingMenu->insertAction(SavePictureAct, RecStop);
  if (SavePictureAct != nullptr) DrawingMenu->insertSeparator(SavePictureAct);
  connect(RecStart, &QAction::triggered, this, &Form1::RecStart_Click);
  connect(RecStop, &QAction::triggered, this, &Form1::RecStop_Click);
  // Rows are kept only once a recording is started, after start-up: its line is never among them.
  motion_.AddAcceptedListener([this](const std::string& line) { recorder_.Record(line); });
  recorder_.onFull = [this] {
    QMetaObject::invokeMethod(this, &Form1::RecordFull, Qt::QueuedConnection);
  };
  ShowRecordState();
}

void Form1::ShowRecordState() {
  // While a recording is open only 記録終了 applies; once it stopped by itself (or its saving was
  // cancelled) its rows are held, and the user may save them or start afresh.
  // While the save dialog is up, a new recording would take the rows it is about to save.
  RecStart->setVisible(!recorder_.Recording() && recordDialog_ == nullptr);
  RecStop->setVisible(recorder_.Open());
}

void Form1::RecStart_Click() {
  recorder_.Start();
  ShowRecordState();
}

void Form1::RecStop_Click() {
  if (recordDialog_ != nullptr) {
    recordDialog_->raise();
    recordDialog_->activateWindow();
    return;
  }
  if (!recorder_.Open()) return;
  // Lines that come while the user picks a name are after the end they asked for.
  recorder_.Stop();
  ShowRecordState();
  if (recorder_.RowCount() == 0) {
    recorder_.Close();
    recordFile_.reset();
    ShowRecordState();
    toolkit_.ShowMessage(kNothingRecordedMessage);
    return;
  }
  if (!recordFile_) QDir().mkpath(Q(places_.saveFolder));
  const QString start = QString::fromStdString(
      recordFile_ ? *recordFile_ : saveFiles_.InProgramFolder(kDefaultRecordName));
  auto* dialog = new QFileDialog(this, Q("記録を保存"), start,
                                 Q("モーションファイル (*.txt);;すべてのファイル (*)"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Cancelled: the rows stay held for a later 記録終了.
  connect(dialog, &QDialog::finished, this, [this] {
    recordDialog_ = nullptr;
    ShowRecordState();
  });
  // Saved once the dialog has gone, so a failure's message does not stand over it.
  connect(dialog, &QFileDialog::fileSelected, this, &Form1::SaveRecording, Qt::QueuedConnection);
  recordDialog_ = dialog;
  ShowRecordState();
  // Not exec(): the dialog must not hold up the loop that serves the link.
  dialog->open();
}

void Form1::SaveRecording(const QString& path) {
  // The rows may have gone meanwhile (the window closed and kept them elsewhere).
  if (!recorder_.Open() || recorder_.Recording() || recorder_.RowCount() == 0) return;
  if (!files_.WriteReplacing(path.toStdString(), recorder_.FileText())) {
    toolkit_.ShowMessage(kSaveFailedMessage);
    return;
  }
  recorder_.Close();
  recordFile_.reset();
  ShowRecordState();
}

std::optional<std::string> Form1::RecoverRecording(std::string* error) {
  if (error) error->clear();
  if (recordFile_ || !recorder_.Open() || recorder_.RowCount() == 0 ||
      places_.recoveryFolder.empty()) {
    return std::nullopt;
  }
  recorder_.Stop();
  const QString folder = Q(places_.recoveryFolder);
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const std::string text = recorder_.FileText();
  std::string why;
  QString path;
  NewFile written = NewFile::Failed;
  if (QDir().mkpath(folder)) {
    // Each name is taken by the open itself, so another program ending in the same second takes
    // the next one, and an older file or a link standing at a name is passed over.
    for (int n = 1; n <= kRecoveryNames; ++n) {
      path = folder + '/' + Q(kRecoveredPrefix) + stamp +
             (n == 1 ? QString() : '-' + QString::number(n)) + QStringLiteral(".txt");
      written = WriteNewFile(path.toStdString(), text, &why);
      if (written != NewFile::Taken) break;
    }
  }
  if (written != NewFile::Written) {
    if (error) {
      *error = "could not keep the unsaved recording in " + places_.recoveryFolder;
      if (!why.empty()) *error += ": " + why;
    }
    return std::nullopt;
  }
  recorder_.Close();
  ShowRecordState();
  return path.toStdString();
}

void Form1::RecordFull() {
  ShowRecordState();
  // Not modal: the controlling program is likely still talking, and a modal box would hold up
  // the link until someone is there to confirm it.
  auto* box =
      new QMessageBox(QMessageBox::NoIcon, QString::fromUtf8(kProgramTitle),
                      Q(recordFile_ ? kFullToFileMessage : kFullMessage), QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

void Form1::RecordToFile(const std::string& path) {
  recordFile_ = path;
  recordError_.clear();
  recorder_.Start();
  ShowRecordState();
}

bool Form1::FinishRecordFile(std::string* error, std::string* note) {
  if (recordFile_) {
    recorder_.Stop();
    if (recorder_.RowCount() == 0) {
      // An empty motion file would replace an earlier recording with nothing.
      recordNote_ = "nothing was recorded; " + *recordFile_ +
                    (files_.Exists(*recordFile_) ? " is left as it was" : " is not written");
      recorder_.Close();
    } else if (files_.WriteReplacing(*recordFile_, recorder_.FileText())) {
      recorder_.Close();
    } else {
      recordError_ = "could not write the recording to " + *recordFile_;
      const std::string why = files_.LastWriteError();
      if (!why.empty()) recordError_ += ": " + why;
    }
    recordFile_.reset();
    ShowRecordState();
  }
  if (error) *error = recordError_;
  if (note) *note = recordNote_;
  return recordError_.empty();
}

}  // namespace marlu
