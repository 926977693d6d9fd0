#pragma once
// The main window: the drawing surface with the robot, and the control panel in its bottom-right
// corner.

#include <QGroupBox>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "link/com_link.h"
#include "link/motion_player.h"
#include "link/robot_com2.h"
#include "platform/qt_surface.h"
#include "platform/qt_text_files.h"
#include "platform/qt_toolkit.h"
#include "render/sys3d.h"
#include "robot/kestan_m.h"
#include "robot/motion_control.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;

namespace marlu {

// A button that takes files dropped on it.
class DropButton : public QPushButton {
  Q_OBJECT
 public:
  using QPushButton::QPushButton;
 signals:
  void filesDropped(const QStringList& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// The panel; a click on its free surface switches between filled and outlined drawing.
class PanelBox : public QGroupBox {
  Q_OBJECT
 public:
  using QGroupBox::QGroupBox;
 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class Form1 : public QWidget {
  Q_OBJECT
 public:
  Form1(QtToolkit& toolkit, const std::string& programFolder);
  ~Form1() override;

  // Start-up, before the window is first shown. False when the program must end (the message has
  // been shown).
  bool Form_Load();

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

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildPanel();
  void Connect();
  // Shows the finished frame at once: DrawObj measures it on the screen.
  void ShowFrame();
  // The display's frame interval, for pacing the frames; follows the window to another screen.
  void FollowScreen();
  void ShowLink(bool open);
  // Motion, as the link and the player call it.
  MotionControl::MotionFn MotionEntry();

  QtToolkit& toolkit_;
  QtTextFiles files_;
  QtSurface surface_;
  Sys3D sys_;
  KestanM robot_;
  MotionControl motion_;
  RobotCom2 com_;
  ComLink link_;
  MotionPlayer player_;
  int combo1Index_ = -1;
  QMetaObject::Connection screenWatch_;
  QMetaObject::Connection rateWatch_;
};

}  // namespace marlu
