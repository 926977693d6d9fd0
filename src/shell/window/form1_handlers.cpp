// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and the handlers of the window and its panel.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalBlocker>

#include "common/numtext.h"
#include "motions/pose_file.h"
#include "platform/qt_toolkit.h"
#include "platform/qt_utf8.h"
#include "render/view_controls.h"
#include "robot/def_ini.h"
#include "shell/window/form1.h"

namespace marlu {

bool Form1::Form_Load() {
  StartEngine(sys_);
  for (int p = 1; p <= 9; ++p) {
    Com->addItem(QString::fromStdString("COM" + NumText(p)));
  }
  Com->setCurrentIndex(-1);
  ShowComText();

  // The first DEF.INI there is; none: its absence is reported with the places looked at.
  const std::string defIni = FindDefIni(places_, defIniPath_);
  std::optional<DefIni> ini =
      ReadDefIni(toolkit_, files_, robot_.table, defIni, onStartFailure, places_.defIniPlaces);
  if (!ini) return false;
  if (onDefIniNote) {
    for (const std::string& note : ini->notes) onDefIniNote(note);
  }
  for (const std::string& name : ini->axisNames) Combo1->addItem(QString::fromStdString(name));
  channelNames_ = ini->channelNames;
  shownChannel_ = {-1, -1};  // the tip names the channel
  Combo1->setCurrentIndex(-1);
  Combo1->setEditText(QString());
  LoadPostureModel(defIni.empty() ? files_.InProgramFolder(kDefIniName) : defIni);

  motion_.Motion(ini->firstPoseLine, 1);
  if (toolkit_.ShutdownRequested()) return false;

  // A position the scroll bar cannot show is shown as the nearest end; no channel is selected yet,
  // so nothing is written back.
  HScroll1->setValue(robot_.table.CurrentPos[1]);
  if (Combo1->count() > 0) {
    Combo1->setCurrentIndex(0);
    combo1Index_ = 0;
    Combo1_Click();
  }
  return true;
}

void Form1::Form_Resize() {
  QRect outer = frameGeometry();
  PanelLayout layout = LayoutForOuterSize(outer.width(), outer.height());
  sys_.CenterX = layout.centerX;
  sys_.CenterY = layout.centerY;
  CtrlBox->move(layout.panelLeft, layout.panelTop);
  motion_.DrawObj();
}

void Form1::CtrlBox_Click() {
  surface_.SetFillSolid(!surface_.FillSolid());
  Form_Resize();
}

void Form1::Btn_Click(int index) {
  ChangeView(sys_, index);
  Form_Resize();
}

void Form1::RayModeSW_Click() {
  sys_.LightFollowsView = !sys_.LightFollowsView;
  motion_.DrawObj();
}

void Form1::Combo1_Click() {
  int n = combo1Index_ + 1;
  int pos = robot_.table.CurrentPos[n];
  if (pos < HScroll1->minimum() || pos > HScroll1->maximum()) {
    // The scroll bar cannot show this position: show the nearest end without writing it back, so
    // selecting a channel never moves it.
    QSignalBlocker block(HScroll1);
    HScroll1->setValue(pos);
    return;
  }
  HScroll1->setValue(pos);
}

void Form1::HScroll1_Change() {
  int n = combo1Index_ + 1;
  robot_.table.CurrentPos[n] = static_cast<std::int16_t>(HScroll1->value());
  motion_.DrawObj();
}

void Form1::HScroll2_Change() {
  Label3->setText(QString::fromStdString(NumText(HScroll2->value())));
}

void Form1::SaveP_Click() {
  const std::string name = FileN->text().toStdString();
  // The pose of the click, also when the answer to the question below comes later.
  const ChannelTable pose = robot_.table;
  auto save = [this, name, pose] {
    if (!places_.perUser) {
      SavePose(toolkit_, saveFiles_, pose, name);
      return;
    }
    // The per-user folder is made on the first save; the user is told where the file went,
    // since it is not beside the program.
    QDir().mkpath(Q(places_.saveFolder));
    if (SavePose(toolkit_, saveFiles_, pose, name)) {
      toolkit_.ShowMessage("「" + name + ".txt」を次のフォルダに保存しました。\n" +
                           places_.saveFolder);
    }
  };
  const QFileInfo there(Q(saveFiles_.InProgramFolder(name + ".txt")));
  if (!PoseFileNameProblem(name).empty() || !(there.exists() || there.isSymLink())) {
    // SavePose says what is wrong with a name.
    save();
    return;
  }
  // A motion file of many rows may stand under that name: it is replaced only when the user says.
  const std::string fileName = name + ".txt";
  if (askReplace) {
    if (askReplace(fileName)) save();
    return;
  }
  if (QtToolkit::Headless()) {
    toolkit_.ShowMessage("「" + fileName + "」は既にあるため、保存しませんでした。");
    return;
  }
  // Not exec(): the question must not hold up the loop that serves the link.
  auto* box = new QMessageBox(QMessageBox::Question, QString::fromUtf8(kProgramTitle),
                              Q("「" + fileName + "」は既にあります。置き換えますか？"),
                              QMessageBox::Yes | QMessageBox::No, this);
  box->setDefaultButton(QMessageBox::No);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  connect(box, &QMessageBox::finished, this, [box, save](int) {
    if (box->clickedButton() == box->button(QMessageBox::Yes)) save();
  });
  box->open();
}

void Form1::SetPlaces(FilePlaces places) {
  places_ = std::move(places);
  saveFolderFiles_ = QtTextFiles(places_.saveFolder);
  pictureFolder_.clear();
}

}  // namespace marlu
