// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/editor/pose_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "motions/pose_file.h"
#include "platform/qt_utf8.h"

namespace marlu {

// The widgets below are created without parents; adding them to the layouts installed on this
// widget reparents them, so the widget owns them.
PoseLibrary::PoseLibrary(const TextFiles& files, const ChannelTable& table, std::string folder,
                         QWidget* parent)
    : QWidget(parent), files_(files), table_(table), folder_(std::move(folder)) {
  List = new QListWidget;
  StoreBtn = new QPushButton(Q("登録"));
  StoreBtn->setToolTip(Q("選んだ行の姿勢に名前を付けてポーズ集に入れます"));
  InsertBtn = new QPushButton(Q("挿入"));
  InsertBtn->setToolTip(
      Q("選んだポーズを選んだ行の後に新しい行として入れます（ダブルクリックも）"));
  RemoveBtn = new QPushButton(Q("削除"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(StoreBtn);
  buttons->addWidget(InsertBtn);
  buttons->addWidget(RemoveBtn);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(List);
  layout->addLayout(buttons);
  connect(StoreBtn, &QPushButton::clicked, this, &PoseLibrary::storeWanted);
  // The 挿入 button and a double-click share this lambda. With no current item nothing is emitted,
  // so listeners only ever get a name taken from the list.
  const auto insert = [this] {
    if (List->currentItem() != nullptr) emit insertWanted(List->currentItem()->text());
  };
  connect(InsertBtn, &QPushButton::clicked, this, insert);
  connect(List, &QListWidget::itemDoubleClicked, this, insert);
  // The message is said only when QFile::remove succeeded; Remove reloads the list either way, so
  // the list matches the folder after a failed removal too.
  connect(RemoveBtn, &QPushButton::clicked, this, [this] {
    if (List->currentItem() == nullptr) return;
    const QString name = List->currentItem()->text();
    if (Remove(name)) emit said(Q("ポーズ「") + name + Q("」を削除しました。"));
  });
  // With no folder the whole widget, its children included, is disabled, and Refresh leaves the
  // list empty.
  const bool usable = !folder_.empty();
  setEnabled(usable);
  if (!usable) setToolTip(Q("ポーズを置くフォルダがありません。"));
  Refresh();
}

QString PoseLibrary::PathOf(const QString& name) const {
  return Q(folder_) + '/' + name + QStringLiteral(".txt");
}

QStringList PoseLibrary::Names() const {
  QStringList names;
  for (int i = 0; i < List->count(); ++i) names << List->item(i)->text();
  return names;
}

// The list is rebuilt from the folder each time: *.txt files sorted by name and shown without
// their last suffix, so "wave.txt" lists as "wave" and PathOf maps it back.
void PoseLibrary::Refresh() {
  List->clear();
  if (folder_.empty()) return;
  const QFileInfoList poses =
      QDir(Q(folder_)).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
  for (const QFileInfo& f : poses) List->addItem(f.completeBaseName());
}

// The checks run in order (folder, name, existing file), so an existing pose is never overwritten;
// `why` may be null.
bool PoseLibrary::Store(const QString& name, const EditRow& row, QString* why) {
  const std::string n = name.toStdString();
  if (folder_.empty()) {
    if (why) *why = Q("ポーズを置くフォルダがありません。");
    return false;
  }
  if (name.trimmed().isEmpty() || !IsPoseFileName(n)) {
    if (why) {
      *why = Q("その名前は使えません：") +
             (name.trimmed().isEmpty() ? Q("名前が空です。") : Q(PoseFileNameProblem(n)));
    }
    return false;
  }
  if (QFileInfo::exists(PathOf(name))) {
    if (why) *why = Q("同じ名前のポーズがあります：") + name;
    return false;
  }
  // Id, step and stop are cleared, so the one-row document keeps only the row's time and
  // positions.
  EditRow pose = row;
  pose.id = 0;
  pose.step = {};
  pose.stop = {};
  MotionDocument doc;
  doc.Insert(0, {pose});
  // mkpath creates the folder on the first store and also succeeds when the folder already exists.
  if (!QDir().mkpath(Q(folder_)) ||
      !files_.WriteReplacing(PathOf(name).toStdString(), doc.ToText())) {
    if (why) *why = Q("ポーズを保存できませんでした：") + PathOf(name);
    return false;
  }
  // The new name becomes the current item after the reload, so 挿入 acts on it next.
  Refresh();
  const QList<QListWidgetItem*> found = List->findItems(name, Qt::MatchExactly);
  if (!found.isEmpty()) List->setCurrentItem(found.front());
  return true;
}

std::optional<EditRow> PoseLibrary::Load(const QString& name) const {
  const std::optional<std::string> text = files_.ReadText(PathOf(name).toStdString());
  if (!text) return std::nullopt;
  const MotionDocument doc = MotionDocument::FromText(*text, table_);
  // Only the first row is used. An unreadable or empty file, or a first row with anything in
  // inert, gives no pose.
  if (doc.RowCount() == 0 || !doc.Row(0).inert.empty()) return std::nullopt;
  EditRow row = doc.Row(0);
  row.id = 0;
  // Whatever links the file held are replaced by a Next step and no stop, so the inserted row goes
  // on to the next one.
  row.step = {RowLink::Kind::Next, 0, false};
  row.stop = {};
  return row;
}

bool PoseLibrary::Remove(const QString& name) {
  const bool removed = QFile::remove(PathOf(name));
  Refresh();
  return removed;
}

}  // namespace marlu
