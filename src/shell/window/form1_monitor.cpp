// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing area's menu entries that look at the simulator from outside: the link monitor and
// saving the picture.
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QScreen>

#include "shell/monitor/link_monitor.h"
#include "shell/window/form1.h"
#include "shell/window/monitor_place.h"
#include "shell/window/picture_file.h"

namespace marlu {

void Form1::BuildMonitorEntries() {
  // Kept from start-up on, so the monitor shows what came before it was opened.
  link_.AddListener([this](const LinkEvent& event) { traffic_.Record(event); });

  MonitorAct = DrawingMenu->addAction(QString::fromUtf8("通信モニタ"));
  MonitorAct->setShortcut(QKeySequence(Qt::Key_F2));
  // On the window too, so F2 works without the menu.
  addAction(MonitorAct);
  connect(MonitorAct, &QAction::triggered, this, &Form1::Monitor_Open);

  SavePictureAct = DrawingMenu->addAction(QString::fromUtf8("画像を保存"));
  connect(SavePictureAct, &QAction::triggered, this, &Form1::SavePicture_Click);
}

void Form1::PlaceBeside(QWidget& other, QSize wanted) {
  const QRect outer = frameGeometry();
  const QSize frame = outer.size() - size();
  const QRect room = screen() != nullptr ? screen()->availableGeometry() : outer;
  const MonitorPlace place = PlaceMonitor(outer, room, frame, wanted, other.minimumSizeHint());
  if (place.window != outer.topLeft()) move(place.window);
  other.resize(place.monitor.size() - frame);
  other.move(place.monitor.topLeft());
}

void Form1::Monitor_Open() {
  if (monitor_ == nullptr) {
    monitor_ = new LinkMonitor(traffic_, robot_.table, channelNames_, toolkit_, this);
    PlaceBeside(*monitor_, monitor_->sizeHint());
  }
  monitor_->show();
  monitor_->raise();
  monitor_->activateWindow();
}

void Form1::SavePicture_Click() {
  if (pictureDialog_ != nullptr) {
    pictureDialog_->raise();
    pictureDialog_->activateWindow();
    return;
  }
  // The picture as it is now; the robot may move on while the user picks a name.
  const QImage picture = surface_.Image().copy();
  if (pictureFolder_.isEmpty()) {
    pictureFolder_ = QString::fromStdString(saveFiles_.ProgramFolder());
    QDir().mkpath(pictureFolder_);
  }
  const std::string name = DefaultPictureName(files_, pictureFolder_.toStdString());
  auto* dialog = new QFileDialog(this, QString::fromUtf8("画像を保存"),
                                 pictureFolder_ + '/' + QString::fromStdString(name),
                                 QString::fromUtf8("PNG 画像 (*.png)"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setDefaultSuffix(QStringLiteral("png"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Saved once the dialog has gone, so a failure's message does not stand over it.
  connect(
      dialog, &QFileDialog::fileSelected, this,
      [this, picture](const QString& path) {
        pictureFolder_ = QFileInfo(path).absolutePath();
        SavePicture(toolkit_, files_, picture, path.toStdString());
      },
      Qt::QueuedConnection);
  pictureDialog_ = dialog;
  // Not exec(): the dialog must not hold up the loop that serves the link.
  dialog->open();
}

}  // namespace marlu
