// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/window/form1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <chrono>
#include <cmath>

#include "endpoints/endpoint_device.h"
#include "platform/qt_drop.h"
#include "platform/qt_utf8.h"
#include "shell/editor/motion_editor.h"
#include "shell/monitor/link_monitor.h"
#include "shell/window/panel_controls.h"

namespace marlu {
Form1::Form1(QtToolkit& toolkit, const std::string& programFolder)
    : toolkit_(toolkit),
      programFiles_(programFolder),
      places_(PortablePlaces(programFolder)),
      saveFolderFiles_(programFolder),
      sys_(toolkit, surface_),
      motion_(toolkit, sys_, robot_),
      com_(std::make_unique<EndpointDevice>(programFolder)),
      link_(toolkit, com_, LinkMotionEntry(), [this](bool open) { ShowLink(open); }),
      player_(toolkit, files_, robot_.table, MotionEntry(), [this] { return HScroll2->value(); }),
      viewMouse_(
          sys_, [this] { return toolkit_.RunTimerEnabled(); }, [this] { Form_Resize(); }),
      recorder_(robot_.table),
      checks_(PoseReview::CheckingThread()),
      review_(
          toolkit, robot_.table, [this] { return sys_.Pacer().IntervalMs(); }, *checks_) {
  setWindowTitle(QString::fromUtf8(kProgramTitle));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAcceptDrops(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  pal.setColor(QPalette::WindowText, Qt::white);
  setPalette(pal);
  resize(QtSurface::kDefaultWidth, QtSurface::kDefaultHeight);
  surface_.SetRefreshCallback([this] { ShowFrame(); });
  sys_.SetPump([this] { link_.ComPumpFromDrawing(); });
  // While a frame waits for its display slot, lines are still answered as they come, and an open
  // monitor looks at the link; both then count in the frame, as the motion's clock expects.
  sys_.Pacer().SetWait([this](std::uint32_t untilMs) {
    if (monitor_ != nullptr) monitor_->LookFromFrame();
    link_.ServeUntil(untilMs);
  });
  FollowScreen();
  BuildPanel();
  DrawingMenu = new QMenu(this);
  BuildMonitorEntries();
  Connect();
  BuildRecording();
  BuildPostureEntries();
  BuildPhysicsEntries();
  BuildEditorEntry();
}

Form1::~Form1() {
  // The link outlives what its physics listener reads.
  if (physicsListener_ >= 0) link_.RemoveListener(physicsListener_);
}

void Form1::Connect() {
  connect(&toolkit_.RunTimer(), &QTimer::timeout, this, [this] { motion_.RunTimer_Timer(); });
  connect(CtrlBox, &PanelBox::clicked, this, &Form1::CtrlBox_Click);
  for (int i = 0; i < 8; ++i) {
    connect(Btn[i], &QPushButton::clicked, this, [this, i] { Btn_Click(i); });
  }
  connect(RayModeSW, &QPushButton::clicked, this, &Form1::RayModeSW_Click);
  for (int i = 0; i < 2; ++i) {
    connect(RunBtn[i], &QPushButton::clicked, this, [this, i] { player_.RunBtn_Click(i); });
    connect(RunBtn[i], &DropButton::filesDropped, this, [this, i](const QStringList& paths) {
      if (BusyNow()) return;
      // Played after the drop has finished, so the drag source is not kept waiting.
      QTimer::singleShot(0, this,
                         [this, i, paths] { player_.RunBtn_OLEDragDrop(i, ToUtf8(paths)); });
    });
  }
  connect(StopBtn, &QPushButton::clicked, this, [this] { player_.StopBtn_Click(); });
  connect(HScroll2, &QScrollBar::valueChanged, this, &Form1::HScroll2_Change);
  connect(Combo1, &QComboBox::activated, this, [this](int index) {
    combo1Index_ = index;
    Combo1_Click();
  });
  connect(Combo1->lineEdit(), &QLineEdit::textEdited, this, [this] { combo1Index_ = -1; });
  connect(HScroll1, &QScrollBar::valueChanged, this, &Form1::HScroll1_Change);
  connect(SaveP, &QPushButton::clicked, this, &Form1::SaveP_Click);
  connect(Com, &QComboBox::activated, this, [this](int index) {
    if (BusyNow()) return;
    // The link runs until it ends; it starts once the list has closed.
    QTimer::singleShot(0, this, [this, text = Com->itemText(index).toStdString()] {
      // Wheel steps or arrow keys on the closed list can queue several choices; the first one
      // opens the link and hides the list, the rest were made before that and are dropped.
      if (link_.LinkLoopRunning()) return;
      link_.Com_Click(text);
    });
  });
  connect(ComBtn, &QPushButton::clicked, this, [this] { link_.ComBtn_Click(); });
}

void Form1::ShowLink(bool open) {
  ComBtn->setVisible(open);
  Com->setVisible(!open);
}

void Form1::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QImage& image = surface_.Image();
  p.drawImage(0, 0, image);
  // The picture follows the window's size; only a window smaller than 1 pixel leaves a rest.
  if (image.width() < width()) p.fillRect(image.width(), 0, width(), height(), Qt::black);
  if (image.height() < height()) p.fillRect(0, image.height(), width(), height(), Qt::black);
}

void Form1::ShowFrame() {
  // Painted and handed to the window system now, so that the frame's time includes it. Only what
  // changed, and nothing under the panel: its controls cover the picture there, and repainting
  // them on every frame would cost more than the frame itself. The strip above the panel's frame
  // line, where its caption sits on the picture, is repainted with the rest.
  QRegion region(surface_.TakeChangedArea());
  QRect panel = CtrlBox->geometry();
  panel.setTop(panel.top() + kPanelCaptionStrip);
  if (CtrlBox->isVisible()) region -= panel;
  if (!region.isEmpty()) repaint(region);
  // The channel's scroll bar shows the position just drawn.
  if (channelValue_ != nullptr) ShowChannel();
}

void Form1::FollowScreen() {
  QScreen* shown = screen();
  sys_.Pacer().SetIntervalMs(DisplayFrameIntervalMs(shown ? shown->refreshRate() : 0));
  // The mouse's redraws come at most once a display frame, so they never queue up behind the
  // pacer's waits.
  viewMouse_.SetFrameInterval(
      std::chrono::microseconds(std::llround(sys_.Pacer().IntervalMs() * 1000.0)));
  disconnect(rateWatch_);
  if (shown) {
    rateWatch_ = connect(shown, &QScreen::refreshRateChanged, this, [this] { FollowScreen(); });
  }
}

void Form1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!screenWatch_ && windowHandle()) {
    screenWatch_ =
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { FollowScreen(); });
  }
  FollowScreen();
  // The window frame's size is often known only once the window is up: lay out again then.
  QTimer::singleShot(0, this, [this] { Form_Resize(); });
}

MotionControl::MotionFn Form1::MotionEntry() {
  return [this](std::string& line, std::int16_t mode) { return motion_.Motion(line, mode); };
}

void Form1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  surface_.Resize(QSize(std::max(1, width()), std::max(1, height())));
  Form_Resize();
}

void Form1::closeEvent(QCloseEvent* event) {
  if (!EditorMayClose()) {
    event->ignore();
    return;
  }
  if (discardEdits_) KeepEdits();
  if (editor_ != nullptr) editor_->hide();
  // Every loop that is still running (a motion, a playback, the link) unwinds on this signal.
  toolkit_.RequestShutdown();
  // The command line's recording file is due now; lines accepted while the loops unwind are not
  // the user's any more.
  FinishRecordFile();
  recorder_.Stop();
  // A recording from the menu that was never saved would be lost with the window.
  std::string error;
  const std::optional<std::string> kept = RecoverRecording(&error);
  if ((kept || !error.empty()) && onRecovered) onRecovered(kept.value_or(""), error);
  if (monitor_ != nullptr) monitor_->close();
  event->accept();
}

void Form1::contextMenuEvent(QContextMenuEvent* event) {
  // The panel and its controls pass the event on when they have no menu of their own; only the
  // drawing area has this one.
  if (!OnDrawingArea(event->pos()) || DrawingMenu->isEmpty()) {
    event->ignore();
    return;
  }
  DrawingMenu->popup(event->globalPos());
  event->accept();
}

void Form1::mousePressEvent(QMouseEvent* event) {
  // Presses that the panel and its controls pass on arrive here too; only the drawing area's
  // count, and the right button belongs to the context menu.
  QPoint pos = event->position().toPoint();
  if (event->button() != Qt::LeftButton || !OnDrawingArea(pos)) {
    QWidget::mousePressEvent(event);
    return;
  }
  viewMouse_.Press(pos);
  event->accept();
}

void Form1::mouseMoveEvent(QMouseEvent* event) {
  // A drag that began on the drawing area goes on over the panel: the window keeps the mouse.
  if (!(event->buttons() & Qt::LeftButton)) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  viewMouse_.Move(event->position().toPoint());
  event->accept();
}

void Form1::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  viewMouse_.Release();
  event->accept();
}

void Form1::mouseDoubleClickEvent(QMouseEvent* event) {
  QPoint pos = event->position().toPoint();
  if (event->button() != Qt::LeftButton || !OnDrawingArea(pos)) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  viewMouse_.DoubleClick(pos);
  event->accept();
}

void Form1::wheelEvent(QWheelEvent* event) {
  // The panel's scroll bars and lists keep their own wheel; what they pass on is not ours either.
  if (!OnDrawingArea(event->position().toPoint())) {
    event->ignore();
    return;
  }
  viewMouse_.Wheel(event->angleDelta().y());
  event->accept();
}

void Form1::dragEnterEvent(QDragEnterEvent* event) { AcceptLocalFiles(event); }

void Form1::dropEvent(QDropEvent* event) {
  QStringList paths = LocalPaths(event->mimeData());
  event->acceptProposedAction();
  if (BusyNow()) return;
  QTimer::singleShot(0, this, [this, paths] { player_.Form_OLEDragDrop(ToUtf8(paths)); });
}

bool Form1::BusyNow() const {
  // A drop or a port choice runs its handler a moment later, when the motion running now may
  // have ended; while a motion runs the user's act is ignored, so it is decided here and now.
  return toolkit_.RunTimerEnabled();
}

}  // namespace marlu
