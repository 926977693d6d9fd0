// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/window/panel_controls.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QScrollBar>
#include <QToolTip>

#include "platform/qt_drop.h"

namespace marlu {
namespace {

// Shortest thumb, in pixels: enough to grip, short enough to show where a 1-to-9 bar stands.
constexpr int kThumbMin = 8;

class ShortThumbStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_ScrollBarSliderMin) return kThumbMin;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

class ArrowKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* bar = static_cast<QScrollBar*>(watched);
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Left:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
      case Qt::Key_Right:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
      default:
        // Up, Down, Page Up, Page Down, Home and End already go the usual ways.
        return false;
    }
  }
};

}  // namespace

bool NoToolTip::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
  // A tip still up from the panel goes as the pointer comes to rest here.
  QToolTip::hideText();
  return true;
}

void SetUpPanelScrollBar(QScrollBar* bar) {
  bar->setFocusPolicy(Qt::StrongFocus);
  bar->installEventFilter(new ArrowKeys(bar));
  auto* style = new ShortThumbStyle(QApplication::style()->name());
  style->setParent(bar);
  bar->setStyle(style);
}

void DropButton::dragEnterEvent(QDragEnterEvent* event) { AcceptLocalFiles(event); }

void DropButton::dropEvent(QDropEvent* event) {
  QStringList paths = LocalPaths(event->mimeData());
  event->acceptProposedAction();
  emit filesDropped(paths);
}

bool PanelBox::OnFreeSurface(QPointF pos) const {
  // Labels let presses through to the panel; only its free surface counts.
  QPoint p = pos.toPoint();
  return rect().contains(p) && childAt(p) == nullptr;
}

void PanelBox::mousePressEvent(QMouseEvent* event) {
  QGroupBox::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  pressedOnSurface_ = OnFreeSurface(event->position());
  // Taken, so the release comes back here wherever it happens.
  event->accept();
}

void PanelBox::mouseReleaseEvent(QMouseEvent* event) {
  QGroupBox::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  bool click = pressedOnSurface_ && OnFreeSurface(event->position());
  pressedOnSurface_ = false;
  if (click) emit clicked();
}

void PanelBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click makes a double click, not another click (Qt would take
  // it for a press).
  pressedOnSurface_ = false;
  event->accept();
}

}  // namespace marlu
