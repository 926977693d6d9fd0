// SPDX-License-Identifier: GPL-3.0-or-later
// The posture checks in the window: the entry 姿勢チェック (F3) that shows the overlay on the
// figure, and the findings of every pose line the link accepts, for the monitor and the transcript.
#include <QAction>
#include <QMenu>

#include "analysis/robot_description.h"
#include "platform/qt_utf8.h"
#include "robot/def_ini.h"
#include "shell/window/form1.h"
#include "shell/window/user_settings.h"

namespace marlu {

void Form1::BuildPostureEntries() {
  PostureAct = new QAction(Q("姿勢チェック"), DrawingMenu);
  PostureAct->setCheckable(true);
  PostureAct->setShortcut(QKeySequence(Qt::Key_F3));
  // After the monitor's and the recording's entries, before saving the picture.
  DrawingMenu->insertAction(SavePictureAct, PostureAct);
  // On the window too, so F3 works without the menu.
  addAction(PostureAct);
  // Read before the first frame, which start-up draws.
  const bool on = ReadUserSetting(kPostureCheckKey, false);
  PostureAct->setChecked(on);
  motion_.overlay = on ? &overlay_ : nullptr;
  connect(PostureAct, &QAction::toggled, this, &Form1::PostureCheck_Toggled);

  review_.Watch(link_);
  review_.AddListener([this](std::uint32_t clockMs, const PoseReview::Note& note) {
    traffic_.RecordFinding(clockMs, note.text);
  });
}

void Form1::LoadPostureModel(const std::string& defIni) {
  const std::string path = robotPath_.empty() ? RobotDescriptionBeside(defIni) : robotPath_;
  RobotDescription description;
  DescriptionError error;
  const DescriptionRead read = ReadRobotDescription(path, description, error);
  if (read == DescriptionRead::Failed ||
      (read == DescriptionRead::Missing && !robotPath_.empty())) {
    // Nothing else depends on it: the checks go on with the defaults.
    const std::string why =
        read == DescriptionRead::Missing ? path + ": ファイルがありません" : error.Text();
    toolkit_.ShowMessage("ロボットの設定を使えないため、既定値で姿勢をチェックします。\n" + why);
  }
  // The home pose is the one DEF.INI gives.
  postureModel_ = std::make_shared<const PostureModel>(description, robot_.table.NeutralPos);
  overlay_.SetModel(postureModel_.get());
  review_.SetModel(postureModel_);
  ChooseOverlay();
}

void Form1::PostureCheck_Toggled(bool on) {
  // With the overlay off nothing of it is left in the frame's path: DrawObj builds the figure
  // alone, as it always did.
  ChooseOverlay();
  WriteUserSetting(kPostureCheckKey, on);
  // During a motion the next frame shows it.
  if (!toolkit_.RunTimerEnabled()) motion_.DrawObj();
}

}  // namespace marlu
