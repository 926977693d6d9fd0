// SPDX-License-Identifier: GPL-3.0-or-later
// The motion editor's views beside the table: the timeline of the chosen channels, the figure
// preview of the current row (or of the moment scrubbed to), and the pose library.
#include <QAction>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>

#include "platform/qt_utf8.h"
#include "shell/editor/figure_preview.h"
#include "shell/editor/motion_editor.h"
#include "shell/editor/motion_plot.h"
#include "shell/editor/pose_library.h"

namespace marlu {

// Gathers the channels of the selected cells (a column that is no channel gives 0 and is skipped);
// when every channel is selected, keeps only those that leave the home pose in some row, and keeps
// them all if none does.
void MotionEditor::ShowPlot() {
  std::set<int> channels;
  for (const QModelIndex& i : Table->selectionModel()->selectedIndexes()) {
    if (const int n = MotionTableModel::ChannelOf(i.column()); n > 0) channels.insert(n);
  }
  const MotionDocument& doc = model_.Doc();
  if (static_cast<int>(channels.size()) == kChannels) {
    // A whole row selected: 24 lines, most of them flat, would hide the few that move.
    std::set<int> moving;
    const std::array<std::uint8_t, kChannels> home = model_.HomePose();
    for (int n = 1; n <= kChannels; ++n) {
      const auto c = static_cast<std::size_t>(n - 1);
      for (const EditRow& row : doc.Rows()) {
        // Rows with a non-empty inert carry no pose of their own, so only posed rows can mark a
        // channel as moving.
        if (row.inert.empty() && row.pos[c] != home[c]) {
          moving.insert(n);
          break;
        }
      }
    }
    if (!moving.empty()) channels = std::move(moving);
  }
  Plot->Show(doc, {channels.begin(), channels.end()}, model_.HomePose());
}

// Shows the current row's pose; with no current row, or one past the end, the home pose.
void MotionEditor::ShowPreview() {
  const int r = Table->currentIndex().row();
  if (r < 0 || r >= model_.rowCount()) {
    Preview->ShowPose(model_.HomePose());
    return;
  }
  // A row that only asks leaves the robot where the row before put it.
  int at = r;
  while (at >= 0 && !model_.Doc().Row(at).inert.empty()) --at;
  // Walks up past rows with a non-empty inert to the nearest posed row: current row 5 inert and
  // row 4 posed shows row 4's pose; if every row up to the top is inert, at reaches -1 and the
  // home pose shows.
  Preview->ShowPose(at < 0 ? model_.HomePose() : model_.Doc().Row(at).pos);
}

// Previews a channel cell while its text is typed: the row's pose with that one channel replaced
// by the typed value.
void MotionEditor::ShowTyped(const QModelIndex& cell, const QString& text) {
  const int n = MotionTableModel::ChannelOf(cell.column());
  const int r = cell.row();
  if (n == 0 || r < 0 || r >= model_.rowCount()) return;
  bool ok = false;
  // Read as hex: "1F" gives 31; "100" fails the range check, and "0FF" parses to 255 but is turned
  // away by the two-character limit.
  const int v = text.trimmed().toInt(&ok, 16);
  // Not yet a position (being typed, or never one): the row as it stands.
  if (!ok || v < 0 || v > 0xFF || text.trimmed().size() > 2) {
    ShowPreview();
    return;
  }
  // A row with a non-empty inert has no pose, so the typed value is laid over the home pose rather
  // than the row above.
  std::array<std::uint8_t, kChannels> pose =
      model_.Doc().Row(r).inert.empty() ? model_.Doc().Row(r).pos : model_.HomePose();
  pose[static_cast<std::size_t>(n - 1)] = static_cast<std::uint8_t>(v);
  Preview->ShowPose(pose);
}

// Previews the moment ms on the plot's path: the first step ending after ms is blended from the
// pose before it; past the last step, the final pose stays.
void MotionEditor::ShowPreviewAt(double ms) {
  const std::vector<PathStep>& path = Plot->Path();
  const MotionDocument& doc = model_.Doc();
  std::array<std::uint8_t, kChannels> from = model_.HomePose();
  for (const PathStep& s : path) {
    const EditRow& row = doc.Row(s.row);
    // A row with a non-empty inert holds the robot where it was, so its step neither moves nor
    // changes from.
    const std::array<std::uint8_t, kChannels> to = row.inert.empty() ? row.pos : from;
    if (ms < static_cast<double>(s.endMs)) {
      // The robot goes in a straight line from where it was to the row's pose.
      const double span = static_cast<double>(s.endMs - s.startMs);
      // Step 1000..1500 ms at ms 1250 gives share 0.5, so a channel going 0x40 to 0x80 shows 0x60;
      // a zero-length step jumps straight to its pose.
      const double share =
          span > 0 ? std::clamp((ms - static_cast<double>(s.startMs)) / span, 0.0, 1.0) : 1.0;
      std::array<std::uint8_t, kChannels> pose{};
      for (std::size_t c = 0; c < pose.size(); ++c) {
        pose[c] = static_cast<std::uint8_t>(std::nearbyint(from[c] + (to[c] - from[c]) * share));
      }
      Preview->ShowPose(pose);
      return;
    }
    from = to;
  }
  Preview->ShowPose(from);
}

// The library lives in a ポーズ集 folder under the data folder, or gets an empty folder when there is
// none; its box joins the preview's splitter only when the preview's parent is one.
void MotionEditor::BuildLibrary() {
  const std::string folder =
      host_.dataFolder.empty() ? std::string() : host_.dataFolder + "/" + "ポーズ集";
  Library = new PoseLibrary(host_.files, host_.table, folder);
  auto* box = new QGroupBox(Q("ポーズ集"));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(Library);
  if (auto* side = qobject_cast<QSplitter*>(Preview->parentWidget())) side->addWidget(box);
  auto* toggle = new QAction(Q("ポーズ集"), this);
  toggle->setCheckable(true);
  toggle->setChecked(true);
  toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  toggle->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(toggle, &QAction::toggled, box, &QWidget::setVisible);
  addAction(toggle);
  ViewMenu->addAction(toggle);
  connect(Library, &PoseLibrary::said, this, &MotionEditor::ShowStatus);
  // Only a current row holding a pose can be stored; the name comes from askPoseName when set,
  // else from a dialog, and an empty name, as from a cancelled dialog, stores nothing.
  connect(Library, &PoseLibrary::storeWanted, this, [this] {
    const int r = Table->currentIndex().row();
    if (r < 0 || r >= model_.rowCount() || !model_.Doc().Row(r).inert.empty()) {
      ShowStatus(Q("ポーズ集に入れる姿勢の行を選んでください。"));
      return;
    }
    bool ok = false;
    const QString name = askPoseName
                             ? askPoseName()
                             : QInputDialog::getText(this, Q("ポーズ集に登録"), Q("ポーズの名前："),
                                                     QLineEdit::Normal, QString(), &ok);
    if (name.isEmpty()) return;
    StorePose(r, name);
  });
  connect(Library, &PoseLibrary::insertWanted, this, &MotionEditor::InsertPose);
}

// On failure the library's reason goes to the status; on success the row shows in two hex digits,
// row 10 as 0A.
bool MotionEditor::StorePose(int r, const QString& name) {
  QString why;
  if (!Library->Store(name, model_.Doc().Row(r), &why)) {
    ShowStatus(why);
    return false;
  }
  ShowStatus(Q("行 ") + QString::asprintf("%02X", static_cast<unsigned>(r)) +
             Q(" の姿勢をポーズ「") + name + Q("」として登録しました。"));
  return true;
}

bool MotionEditor::InsertPose(const QString& name) {
  const std::optional<EditRow> row = Library->Load(name);
  if (!row) {
    ShowStatus(Q("ポーズ「") + name + Q("」を読めませんでした。"));
    return false;
  }
  // One undo step, placed after the selection, or at the end when nothing is selected.
  return model_.InsertRows(RowAfterSelection(), {*row}, Q("ポーズの挿入"));
}

}  // namespace marlu
