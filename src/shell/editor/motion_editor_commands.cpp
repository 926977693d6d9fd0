// SPDX-License-Identifier: GPL-3.0-or-later
// The motion editor's commands on the robot and the clipboard: trying rows (held off while the
// robot moves or a controlling program holds the link, unless taken over by hand), following the
// playback, copy and paste that keep steps and stop targets sound, side copies, registering the
// file on a motion button.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QTableView>
#include <QTimer>
#include <algorithm>

#include "motions/motion_file.h"
#include "platform/qt_utf8.h"
#include "shell/editor/motion_editor.h"
#include "shell/editor/motion_plot.h"

namespace marlu {
namespace {

constexpr const char* kBusyMessage =
    "動作中のため再生できません。動作が終わってから試してください。";
// Rows this program copied: where they came from, for a paste to re-aim their links.
constexpr const char* kRowsMime = "application/x-sim-marlu-rows";

}  // namespace

bool MotionEditor::Refused() {
  if (host_.busy()) {
    ShowStatus(Q(kBusyMessage));
    return true;
  }
  // A controlling program on the link may be moving the robot; the rows would fight it.
  const std::string link = host_.linkName();
  if (!link.empty() && !ManualAct->isChecked()) {
    ShowStatus(
        Q("通信中（") + Q(link) +
        Q("）のため再生できません。ロボットを操作するには「手動操作」をオンにしてください。"));
    return true;
  }
  return false;
}

void MotionEditor::PlayRow(int r) {
  if (r < 0 || r >= model_.rowCount() || Refused()) return;
  std::string line = ConvMotionLine(host_.table, model_.Doc().PoseText(r));
  host_.playLine(line);
  ShowStatus(Q("行 ") + QString::asprintf("%02X", static_cast<unsigned>(r)) + Q(" を再生中"));
  // A playback of its own, not the player's: the playhead starts afresh on the row's first place
  // on the plot, even where the row played last.
  ShowPlaying({});
  ShowPlaying({r, 0, host_.toolkit.NowMs()});
  playWatch_->start();
}

void MotionEditor::Play_Click() {
  if (model_.rowCount() == 0 || Refused()) return;
  const std::vector<int> rows = SelectedRows();
  const int first = rows.empty() ? 0 : rows.front();
  const QString playing =
      Q("行 ") + QString::asprintf("%02X", static_cast<unsigned>(first)) + Q(" から再生中");
  ShowStatus(playing);
  // The player's passes from here on; a row shown from before is over.
  ShowPlaying({});
  playWatch_->start();
  host_.playTable(model_.Doc().Table(), first);
  WatchPlaying();
}

void MotionEditor::WatchPlaying() {
  if (host_.busy()) {
    const PlayerRow now = host_.playing();
    if (now.row >= 0) ShowPlaying(now);
    Plot->viewport()->update();
    return;
  }
  playWatch_->stop();
  ShowPlaying({});
  // Only the playback's own message goes; one that came since stays.
  if (StatusText().endsWith(Q("再生中"))) ShowStatus({});
}

void MotionEditor::ShowPlaying(const PlayerRow& now) {
  if (now.row == playingRow_ && (now.row < 0 || now.pass == playingPass_)) return;
  if (now.row != playingRow_) model_.SetPlayingRow(now.row);
  playingRow_ = now.row;
  playingPass_ = now.pass;
  // Every pass moves the playhead on, also one of the row that played last.
  Plot->SetPlayingRow(now.row, now.sinceMs);
}

QString MotionEditor::DocToken() const {
  return QString::number(QCoreApplication::applicationPid()) + '/' + QString::number(docSerial_);
}

void MotionEditor::Copy_Click() {
  const QModelIndexList cells = Table->selectionModel()->selectedIndexes();
  const QString text = model_.CopyText(cells);
  if (text.isEmpty()) return;
  int top = model_.rowCount(), left = MotionTableModel::kColumns;
  for (const QModelIndex& i : cells) {
    top = std::min(top, i.row());
    left = std::min(left, i.column());
  }
  auto* data = new QMimeData;
  data->setText(text);
  data->setData(QString::fromLatin1(kRowsMime),
                (QString::number(top) + '\t' + QString::number(left) + '\t' + DocToken()).toUtf8());
  QApplication::clipboard()->setMimeData(data);
}

std::optional<PasteOrigin> MotionEditor::ClipboardOrigin(int* left) const {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasFormat(QString::fromLatin1(kRowsMime))) return std::nullopt;
  const QStringList parts =
      QString::fromUtf8(data->data(QString::fromLatin1(kRowsMime))).split('\t');
  bool topOk = false, leftOk = false;
  if (parts.size() != 3) return std::nullopt;
  PasteOrigin origin;
  origin.top = parts[0].toInt(&topOk);
  const int column = parts[1].toInt(&leftOk);
  if (!topOk || !leftOk) return std::nullopt;
  origin.sameDocument = parts[2] == DocToken();
  if (left) *left = column;
  return origin;
}

void MotionEditor::Paste_Click() {
  QModelIndexList selection = Table->selectionModel()->selectedIndexes();
  std::sort(selection.begin(), selection.end());
  const QModelIndex at = selection.isEmpty() ? Table->currentIndex() : selection.front();
  model_.Paste(at, selection, QApplication::clipboard()->text(), ClipboardOrigin(nullptr));
}

void MotionEditor::PasteRows_Click() {
  int left = 0;
  const std::optional<PasteOrigin> origin = ClipboardOrigin(&left);
  // Text from elsewhere: whole rows, or the columns from the current one on.
  if (!origin) {
    const QString text = QApplication::clipboard()->text();
    const int values = static_cast<int>(text.section('\n', 0, 0).split('\t').size());
    left =
        values >= MotionTableModel::kStopCol + 1 ? 0 : std::max(Table->currentIndex().column(), 0);
  }
  model_.PasteRows(RowAfterSelection(), left, QApplication::clipboard()->text(), origin);
}

void MotionEditor::SelectWholeRows() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  SelectRows(rows.front(), rows.back() - rows.front() + 1);
}

void MotionEditor::CopySide_Click(bool leftToRight) {
  model_.CopySideRows(SelectedRows(), leftToRight);
}

void MotionEditor::Register_Click(int button) {
  // The player reads the file: what it would play must be what the rows show.
  if (Modified() || path_.empty()) {
    if (!Save()) {
      ShowStatus(Q("保存していないので登録できませんでした。"));
      return;
    }
  }
  if (host_.busy()) {
    ShowStatus(Q("動作中のため登録できません。動作が終わってから試してください。"));
    return;
  }
  host_.registerFile(button, path_);
  ShowStatus(Q(button == 0 ? "動作１に登録しました：" : "動作２に登録しました：") + Q(path_));
}

void MotionEditor::Manual_Toggled(bool on) {
  host_.setManual(on);
  ManualLabel->setVisible(on);
  ShowStatus(on ? Q("手動操作：通信の行は動作中と同じく断られます（返答は小文字）。")
                : Q("手動操作を終えました。通信の行を受け付けます。"));
}

}  // namespace marlu
