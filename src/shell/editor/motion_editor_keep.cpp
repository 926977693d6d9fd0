// SPDX-License-Identifier: GPL-3.0-or-later
// The motion editor's unsaved rows kept when the program is told to end (a signal: nobody is
// there to answer whether to save them), and offered back the next time the editor opens. Each is
// a motion file that plays as the rows showed, with the path of the file it belongs to beside it.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include "platform/qt_toolkit.h"
#include "platform/qt_utf8.h"
#include "shell/editor/motion_editor.h"

namespace marlu {
namespace {

constexpr const char* kKeptPrefix = "編集_未保存_";

// The file beside a kept file that names the file its rows belong to.
QString SourceNote(const QString& kept) { return kept.chopped(4) + QStringLiteral(".path"); }

}  // namespace

std::string MotionEditor::KeepUnsaved(std::string* error) {
  if (error) error->clear();
  if (!Modified()) return {};
  if (host_.dataFolder.empty()) {
    if (error) *error = "the editor's unsaved edits could not be kept: there is no data folder";
    return {};
  }
  const QString folder = Q(host_.dataFolder);
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString path = folder + '/' + Q(kKeptPrefix) + stamp + QStringLiteral(".txt");
  // Never over an older one, even from the same second.
  for (int n = 2; QFileInfo::exists(path); ++n) {
    path =
        folder + '/' + Q(kKeptPrefix) + stamp + '-' + QString::number(n) + QStringLiteral(".txt");
  }
  if (!QDir().mkpath(folder) ||
      // In the file's own encoding, so the rows come back as they would be saved; in UTF-8 when
      // that cannot hold them, so nothing is lost.
      !host_.files.WriteReplacing(path.toStdString(),
                                  model_.Doc().ToBytes().value_or(model_.Doc().ToText())) ||
      !host_.files.WriteReplacing(SourceNote(path).toStdString(), path_)) {
    if (error) *error = "could not keep the editor's unsaved edits in " + host_.dataFolder;
    return {};
  }
  return path.toStdString();
}

void MotionEditor::OfferKept() {
  if (host_.dataFolder.empty()) return;
  QDir folder(Q(host_.dataFolder));
  const QFileInfoList kept =
      folder.entryInfoList({Q(kKeptPrefix) + QStringLiteral("*.txt")}, QDir::Files, QDir::Time);
  if (kept.isEmpty()) return;
  const QString path = kept.front().absoluteFilePath();
  const std::optional<std::string> source = host_.files.ReadText(SourceNote(path).toStdString());
  const QString belongs = source && !source->empty() ? Q(*source) : Q("無題");
  const QString text = Q("前回、保存されないまま終わった編集があります：") + belongs + Q("（") +
                       kept.front().lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
                       Q("）。開きますか？");
  if (askRestore) {
    TakeKept(askRestore(text), path);
    return;
  }
  if (QtToolkit::Headless()) return;
  // Not exec(): a box waiting for its answer must not hold up the loop that serves the link.
  auto* box = new QMessageBox(QMessageBox::Question, QString::fromUtf8(kProgramTitle), text,
                              QMessageBox::Yes | QMessageBox::Discard | QMessageBox::Ignore, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->button(QMessageBox::Yes)->setText(Q("開く"));
  box->button(QMessageBox::Discard)->setText(Q("破棄"));
  box->button(QMessageBox::Ignore)->setText(Q("後で"));
  box->setInformativeText(
      Q("「破棄」で消します。「後で」なら次に編集を開いたときにまた尋ねます。"));
  connect(box, &QMessageBox::finished, this, [this, box, path] {
    // Taken once the box has gone, so a question about unsaved changes does not stand over it.
    const QMessageBox::StandardButton answer = box->standardButton(box->clickedButton());
    QTimer::singleShot(0, this, [this, answer, path] { TakeKept(answer, path); });
  });
  box->open();
}

void MotionEditor::TakeKept(QMessageBox::StandardButton answer, const QString& path) {
  if (answer == QMessageBox::Discard) {
    QFile::remove(path);
    QFile::remove(SourceNote(path));
    ShowStatus(Q("前回の保存されなかった編集を消しました。"));
    return;
  }
  if (answer != QMessageBox::Yes || !MayDiscard()) return;
  const std::optional<std::string> rows = host_.files.ReadBytes(path.toStdString());
  if (!rows) {
    ShowStatus(Q("前回の編集を読めませんでした：") + path);
    return;
  }
  const std::optional<std::string> source = host_.files.ReadText(SourceNote(path).toStdString());
  const QString belongs = source && !source->empty() ? Q(*source) : Q("無題");
  path_ = source ? *source : std::string();
  ++docSerial_;
  checkedMotions_.clear();
  checks_.clear();
  model_.Load(MotionDocument::FromBytes(*rows, host_.table));
  undo_.clear();
  // Unsaved until saved where they belong; the kept file goes once they are.
  undo_.resetClean();
  keptFile_ = path.toStdString();
  ShowTitle();
  if (model_.rowCount() > 0) SelectRows(0, 1);
  ShowStatus(Q("前回の編集を開きました。保存すると ") + belongs + Q(" に書き込みます。"));
}

void MotionEditor::DropKept() {
  if (keptFile_.empty()) return;
  const QString path = Q(keptFile_);
  QFile::remove(path);
  QFile::remove(SourceNote(path));
  keptFile_.clear();
}

}  // namespace marlu
