// Recording what the robot was told: the drawing area's menu entries 記録開始 / 記録終了, the file
// they save, and the file the command line names.
#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

#include "link/pose_file.h"
#include "platform/qt_utf8.h"
#include "shell/form1.h"

namespace marlu {
namespace {

constexpr const char* kNothingRecordedMessage = "記録された動作がありません。";
constexpr const char* kFullMessage =
    "記録が256行に達したので、記録を止めました。「記録終了」で保存してください。";
constexpr const char* kFullToFileMessage =
    "記録が256行に達したので、記録を止めました。終了時に保存します。";
constexpr const char* kDefaultRecordName = "記録1.txt";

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
  motion_.onAccepted = [this](const std::string& line) { recorder_.Record(line); };
  recorder_.onFull = [this] {
    QMetaObject::invokeMethod(this, &Form1::RecordFull, Qt::QueuedConnection);
  };
  ShowRecordState();
}

void Form1::ShowRecordState() {
  // While a recording is open only 記録終了 applies; once it stopped by itself (or its saving was
  // cancelled) its rows are held, and the user may save them or start afresh.
  RecStart->setVisible(!recorder_.Recording());
  RecStop->setVisible(recorder_.Open());
}

void Form1::RecStart_Click() {
  recorder_.Start();
  ShowRecordState();
}

void Form1::RecStop_Click() {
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
  QString start = QString::fromStdString(recordFile_ ? *recordFile_
                                                     : files_.InProgramFolder(kDefaultRecordName));
  QString path = QFileDialog::getSaveFileName(
      this, Q("記録を保存"), start, Q("モーションファイル (*.txt);;すべてのファイル (*)"));
  // Cancelled: the rows stay held for a later 記録終了.
  if (path.isEmpty()) return;
  if (!files_.WriteReplacing(path.toStdString(), recorder_.FileText())) {
    toolkit_.ShowMessage(kSaveFailedMessage);
    return;
  }
  recorder_.Close();
  recordFile_.reset();
  ShowRecordState();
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

bool Form1::FinishRecordFile(std::string* error) {
  if (recordFile_) {
    recorder_.Stop();
    if (files_.WriteReplacing(*recordFile_, recorder_.FileText())) {
      recorder_.Close();
    } else {
      recordError_ = "could not write the recording to " + *recordFile_;
    }
    recordFile_.reset();
    ShowRecordState();
  }
  if (error) *error = recordError_;
  return recordError_.empty();
}

}  // namespace marlu
