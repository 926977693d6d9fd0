// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the drawing surface with the robot, and the control panel in its bottom-right
// corner.

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "analysis/posture_overlay.h"
#include "common/routed_writes.h"
#include "link/com_link.h"
#include "link/link_traffic.h"
#include "link/robot_com2.h"
#include "motions/motion_player.h"
#include "motions/motion_recorder.h"
#include "platform/qt_surface.h"
#include "platform/qt_text_files.h"
#include "platform/qt_toolkit.h"
#include "render/sys3d.h"
#include "robot/kestan_m.h"
#include "robot/motion_control.h"
#include "shell/file_places.h"
#include "shell/window/panel_controls.h"
#include "shell/window/physics_view.h"
#include "shell/window/pose_review.h"
#include "shell/window/view_mouse.h"

class QAction;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;

namespace marlu {

class LinkMonitor;
class MotionEditor;

class Form1 : public QWidget {
  Q_OBJECT
 public:
  Form1(QtToolkit& toolkit, const std::string& programFolder);
  ~Form1() override;

  // Start-up, before the window is first shown. False when the program must end (the message has
  // been shown).
  bool Form_Load();
  // Start-up reads this channel table instead of the DEF.INI in the program's folder (UTF-8 path).
  void SetDefIni(std::string path) { defIniPath_ = std::move(path); }
  // Where DEF.INI is looked for and what the user saves goes (the program's folder at first).
  void SetPlaces(FilePlaces places);
  // The window's saves (pose, picture, recording, the editor's file) write through `writes` from
  // now on, or through its own files again when null: for tests of failed saves, with files that
  // fail as the system does. `writes` must outlive its use.
  void RouteWrites(const TextFiles* writes) {
    files_.RouteWrites(writes);
    saveFiles_.RouteWrites(writes);
  }
  // Told, when the window closes with a recording from the menu that was never saved, where its
  // rows were kept, or why they could not be (`path` then empty).
  std::function<void(const std::string& path, const std::string& error)> onRecovered;
  // The posture checks read this robot description instead of robot.toml beside DEF.INI.
  void SetRobotDescription(std::string path) { robotPath_ = std::move(path); }
  // Told why start-up cannot go on, in English ("PATH: reason"), after the message and before the
  // program ends.
  std::function<void(const std::string& why)> onStartFailure;
  // Told of every value the channel table took otherwise than written, in English ("PATH:LINE:
  // what"), once start-up has read it.
  std::function<void(const std::string& note)> onDefIniNote;
  // Asks whether 保存 may replace the file `fileName` that is already there; true to replace.
  // Unset: a box asks (without one, with nobody to answer, the file is kept).
  std::function<bool(const std::string& fileName)> askReplace;

  void DrawObj() { motion_.DrawObj(); }
  std::string Motion(std::string& line, std::int16_t mode) { return motion_.Motion(line, mode); }

  // The parts, for the tests and the benchmarks.
  Sys3D& Engine() { return sys_; }
  KestanM& Robot() { return robot_; }
  MotionControl& Motions() { return motion_; }
  ComLink& Link() { return link_; }
  RobotCom2& Port() { return com_; }
  MotionPlayer& Player() { return player_; }
  QtSurface& Surface() { return surface_; }
  ViewMouse& Mouse() { return viewMouse_; }
  MotionRecorder& Recorder() { return recorder_; }

  // The controls, named as in the panel.
  PanelBox* CtrlBox = nullptr;
  std::array<QLabel*, 2> Label1{};
  std::array<QPushButton*, 8> Btn{};
  QPushButton* RayModeSW = nullptr;
  std::array<DropButton*, 2> RunBtn{};
  QLabel* Label3 = nullptr;
  QScrollBar* HScroll2 = nullptr;
  QPushButton* StopBtn = nullptr;
  QComboBox* Combo1 = nullptr;
  QScrollBar* HScroll1 = nullptr;
  QPushButton* SaveP = nullptr;
  QLineEdit* FileN = nullptr;
  QComboBox* Com = nullptr;
  QPushButton* ComBtn = nullptr;

  // The context menu of the drawing area (right button outside the panel); features add their
  // entries to it.
  QMenu* DrawingMenu = nullptr;
  // Its recording entries; the one that applies is shown.
  QAction* RecStart = nullptr;
  QAction* RecStop = nullptr;
  // Its entries: the link monitor (F2 too) and saving the picture.
  QAction* MonitorAct = nullptr;
  QAction* SavePictureAct = nullptr;
  // Its checkable entry 姿勢チェック (F3 too): the posture overlay on the figure, remembered across
  // runs.
  QAction* PostureAct = nullptr;

  // Opens the link monitor beside the window, or brings it to the front.
  void Monitor_Open();
  // Asks for a file name and saves the drawing area's picture there as PNG.
  void SavePicture_Click();
  // The monitor once it has been opened.
  LinkMonitor* Monitor() const { return monitor_; }
  // The drawing area's entry for the motion editor (F4 too).
  QAction* EditorAct = nullptr;
  // Opens the motion editor, or brings it to the front; with a path (UTF-8), on that file, once
  // unsaved changes have been dealt with.
  void Editor_Open(const std::string& path = {});
  // The editor once it has been opened.
  MotionEditor* Editor() const { return editor_; }
  // The window closes because the program was told to end (a signal): unsaved edits are not
  // asked about; they are kept in the data folder instead (onEditsKept says where).
  void DiscardEditsOnClose() { discardEdits_ = true; }
  std::function<void(const std::string& path, const std::string& error)> onEditsKept;
  // 手動操作 in the editor: the link's lines are refused while it is on.
  bool ManualControl() const { return manual_; }
  void SetManualControl(bool on) { manual_ = on; }
  // What the link did, kept from start-up on for the monitor.
  LinkTraffic& Traffic() { return traffic_; }

  // The overlay on the figure and the checks of every pose line the link accepts.
  PostureOverlay& Overlay() { return overlay_; }
  PoseReview& Review() { return review_; }
  // The checks' model, from start-up on.
  const PostureModel* Posture() const { return postureModel_.get(); }
  // Shows or hides the overlay, remembers the choice and redraws.
  void PostureCheck_Toggled(bool on);
  // Its checkable entry 物理 (F6 too): the figure drawn where the simulation under gravity puts
  // it, remembered across runs; and 起こす, which stands it up again.
  QAction* PhysicsAct = nullptr;
  QAction* StandUpAct = nullptr;
  void Physics_Toggled(bool on);
  void StandUp_Click();
  PhysicsView& Physics() { return physicsView_; }

  // The axis list's selected position; -1 when none (also after text was typed into it).
  int Combo1ListIndex() const { return combo1Index_; }

  // Handlers, named after their control and event.
  void Form_Resize();
  void CtrlBox_Click();
  void Btn_Click(int index);
  void RayModeSW_Click();
  void Combo1_Click();
  void HScroll1_Change();
  void HScroll2_Change();
  void SaveP_Click();
  void RecStart_Click();
  void RecStop_Click();

  // Recording into a given file (the command line's --record): starts recording now, after
  // start-up. The rows go to `path` when the window closes or FinishRecordFile is called, unless
  // the user has saved them from the menu before.
  void RecordToFile(const std::string& path);
  // Writes that file, once; a later call gives the first call's result. False when it could not be
  // written, with the reason (English, for the command line) in `error`. When nothing was recorded
  // the file is left as it was, and `note` says so.
  bool FinishRecordFile(std::string* error = nullptr, std::string* note = nullptr);
  // Keeps the rows of a recording started from the menu and never saved in a new file in the
  // recovery folder; its path, or nothing when there was nothing to keep or it failed (the
  // reason then in `error`).
  std::optional<std::string> RecoverRecording(std::string* error = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void BuildPanel();
  // Puts `other` (the monitor, the editor) beside the window on its screen, as near `wanted` in
  // size as the screen allows, moving the window over when there is no room; placed here rather
  // than left to a window manager, which may not be there. Its frame is taken to be like the
  // window's.
  void PlaceBeside(QWidget& other, QSize wanted);
  void Connect();
  // The COM list's text at start, shown from its first character.
  void ShowComText();
  // Whether a motion runs at the moment the user drops files or chooses a port.
  bool BusyNow() const;
  // Shows the finished frame at once: DrawObj measures it on the screen.
  void ShowFrame();
  // The display's frame interval, for pacing the frames; follows the window to another screen.
  void FollowScreen();
  void ShowLink(bool open);
  void BuildMonitorEntries();
  void BuildPostureEntries();
  void BuildPhysicsEntries();
  // What DrawObj builds the figure with: the physics, the posture overlay or the figure alone.
  void ChooseOverlay();
  // The robot description beside `defIni` (the DEF.INI read) and the home pose, for the overlay and
  // the link's checks. A description that cannot be used is named in a message; the defaults hold
  // then.
  void LoadPostureModel(const std::string& defIni);
  // Motion, as the link and the player call it.
  MotionControl::MotionFn MotionEntry();
  // The link's: refused as while a motion runs while the editor's 手動操作 is on.
  MotionControl::MotionFn LinkMotionEntry();
  // Whether a mouse event at `pos` falls on the drawing area rather than on the panel.
  bool OnDrawingArea(QPoint pos) const { return childAt(pos) == nullptr; }
  void BuildRecording();
  void BuildEditorEntry();
  // Whether closing may go on as far as the editor's unsaved changes go.
  bool EditorMayClose();
  void ShowRecordState();
  // The recording filled its file; told from the event loop, never from inside Motion.
  void RecordFull();
  // Writes the held rows to the file chosen in the 記録終了 dialog.
  void SaveRecording(const QString& path);

  QtToolkit& toolkit_;
  QtTextFiles programFiles_;
  // What the window reads and writes through: the files above, whose writes may be routed.
  RoutedWrites files_{programFiles_};
  FilePlaces places_;
  // Files in places_.saveFolder, and what the window saves there through.
  QtTextFiles saveFolderFiles_;
  RoutedWrites saveFiles_{saveFolderFiles_};
  QtSurface surface_;
  Sys3D sys_;
  KestanM robot_;
  MotionControl motion_;
  RobotCom2 com_;
  // Declared before the link, so it outlives the link that feeds it.
  LinkTraffic traffic_;
  ComLink link_;
  MotionPlayer player_;
  ViewMouse viewMouse_;
  MotionRecorder recorder_;
  PostureOverlay overlay_;
  // The thread the posture checks of the link's lines run on; declared before the review that
  // waits for it.
  std::unique_ptr<Executor> checks_;
  PoseReview review_;
  PhysicsView physicsView_{[this] { return toolkit_.NowMs(); }};
  // Redraws while nothing else does, so that the simulation goes on in real time.
  QTimer* physicsTimer_ = nullptr;
  // Whether the link drives the robot: the physics' findings then go to the monitor.
  bool physicsOnLink_ = false;
  int physicsListener_ = -1;
  // The posture model the physics was made from; nothing until 物理 is first on.
  const PostureModel* physicsModelOf_ = nullptr;
  // The --record file while its recording is still to be written; the result once it was.
  std::optional<std::string> recordFile_;
  std::string recordError_;
  std::string recordNote_;
  int combo1Index_ = -1;
  std::string defIniPath_;
  std::string robotPath_;
  std::shared_ptr<const PostureModel> postureModel_;
  ChannelArray<std::string> channelNames_{};
  LinkMonitor* monitor_ = nullptr;
  MotionEditor* editor_ = nullptr;
  bool discardEdits_ = false;
  bool manual_ = false;
  // The link's name while it is open, for the editor's refusal.
  std::string linkName_;
  // Keeps the editor's unsaved edits when the window closes on a signal.
  void KeepEdits();
  // Shows the selected channel's position on its scroll bar as it changes.
  void FollowChannel();
  // The bar and its value brought to the selected channel's position, without moving anything.
  void ShowChannel();
  QLabel* channelValue_ = nullptr;
  // The channel and value the bar, its label and tip last showed; {-1, -1} when to show again.
  std::pair<int, int> shownChannel_{-1, -1};
  QPointer<QFileDialog> pictureDialog_;
  QPointer<QFileDialog> recordDialog_;
  // Where the last picture went; the program's folder at first.
  QString pictureFolder_;
  QMetaObject::Connection screenWatch_;
  QMetaObject::Connection rateWatch_;
};

}  // namespace marlu
