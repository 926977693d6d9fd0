// SPDX-License-Identifier: GPL-3.0-or-later
// 物理 in the window (F6): the figure drawn where the simulation under gravity puts it, 起こす to
// stand it up again, and the simulation's findings in the monitor while the link drives it.
#include <QAction>
#include <QMenu>

#include "platform/qt_utf8.h"
#include "shell/window/form1.h"
#include "shell/window/user_settings.h"

namespace marlu {
namespace {

constexpr std::string_view kPhysicsKey = "view/physics";
// The idle redraw's interval: about a display's frame.
constexpr int kPhysicsFrameMs = 16;

}  // namespace

void Form1::BuildPhysicsEntries() {
  PhysicsAct = new QAction(Q("物理"), DrawingMenu);
  PhysicsAct->setCheckable(true);
  PhysicsAct->setShortcut(QKeySequence(Qt::Key_F6));
  StandUpAct = new QAction(Q("起こす"), DrawingMenu);
  DrawingMenu->insertAction(SavePictureAct, PhysicsAct);
  DrawingMenu->insertAction(SavePictureAct, StandUpAct);
  addAction(PhysicsAct);
  const bool on = PhysicsView::Available() && ReadUserSetting(kPhysicsKey, false);
  PhysicsAct->setChecked(on);
  PhysicsAct->setEnabled(PhysicsView::Available());
  if (!PhysicsView::Available())
    PhysicsAct->setToolTip(Q("このビルドには物理シミュレーションがありません"));
  StandUpAct->setEnabled(on);
  physicsTimer_ = new QTimer(this);
  physicsTimer_->setInterval(kPhysicsFrameMs);
  connect(physicsTimer_, &QTimer::timeout, this, [this] {
    // During a motion its frame loop draws.
    if (!toolkit_.RunTimerEnabled()) motion_.DrawObj();
    if (!physicsOnLink_) {
      physicsView_.TakeFindings();
      return;
    }
    for (const std::string& text : physicsView_.TakeFindings()) {
      traffic_.RecordFinding(toolkit_.NowMs(), text);
    }
  });
  physicsListener_ = link_.AddListener([this](const LinkEvent& event) {
    if (event.kind == LinkEvent::Kind::Received && event.fate == LineFate::Accepted) {
      physicsOnLink_ = true;
    } else if (event.kind == LinkEvent::Kind::Closed) {
      physicsOnLink_ = false;
    }
  });
  connect(PhysicsAct, &QAction::toggled, this, &Form1::Physics_Toggled);
  connect(StandUpAct, &QAction::triggered, this, &Form1::StandUp_Click);
}

void Form1::ChooseOverlay() {
  const bool physics = PhysicsAct != nullptr && PhysicsAct->isChecked() && postureModel_;
  if (physics && physicsModelOf_ != postureModel_.get()) {
    std::string error;
    if (!physicsView_.SetModel(*postureModel_, error)) {
      toolkit_.ShowMessage("物理シミュレーションを始められません。\n" + error);
      PhysicsAct->setChecked(false);
      return;
    }
    physicsModelOf_ = postureModel_.get();
  }
  const bool posture = PostureAct != nullptr && PostureAct->isChecked();
  physicsView_.SetShowSupport(posture);
  // With 物理 off, nothing of it is left in the frame's path.
  motion_.overlay = physics   ? static_cast<FigureOverlay*>(&physicsView_)
                    : posture ? static_cast<FigureOverlay*>(&overlay_)
                              : nullptr;
  if (physicsTimer_ != nullptr) {
    if (physics) {
      physicsTimer_->start();
    } else {
      physicsTimer_->stop();
    }
  }
}

void Form1::Physics_Toggled(bool on) {
  StandUpAct->setEnabled(on);
  WriteUserSetting(kPhysicsKey, on);
  // Switched on, it starts from where the figure stands.
  if (on && physicsModelOf_ != nullptr) physicsView_.StandUp(robot_.table.CurrentPos);
  ChooseOverlay();
  if (!toolkit_.RunTimerEnabled()) motion_.DrawObj();
}

void Form1::StandUp_Click() {
  physicsView_.StandUp(robot_.table.CurrentPos);
  if (!toolkit_.RunTimerEnabled()) motion_.DrawObj();
}

}  // namespace marlu
