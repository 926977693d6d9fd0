// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt's controls made to behave as the panel's controls do.

#include <QGroupBox>
#include <QObject>
#include <QPushButton>
#include <QStringList>

class QDragEnterEvent;
class QDropEvent;
class QEvent;
class QMouseEvent;
class QScrollBar;

namespace marlu {

// Installed as an event filter on a control that has no tooltip of its own, so that it shows
// none: Qt hands a tooltip request a control does not take on to its parent, and the panel's own
// text showed over the control. On a combo box it also sees the requests of its line edit.
class NoToolTip : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// A horizontal scroll bar of the panel: focus by Tab and by click; the arrow keys move the thumb
// towards the arrow pressed (Qt's scroll bars turn left and right round); the thumb's length
// follows the large step, down to a few pixels (Qt's style holds it at a length that fills most
// of a short groove).
void SetUpPanelScrollBar(QScrollBar* bar);

// The panel's frame line starts this far below its top (the margin-top of its style sheet); above
// it the caption stands on the picture.
inline constexpr int kPanelCaptionStrip = 7;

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

// The panel; a click on its free surface (press and release there) switches between filled and
// outlined drawing.
class PanelBox : public QGroupBox {
  Q_OBJECT
 public:
  using QGroupBox::QGroupBox;
 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool OnFreeSurface(QPointF pos) const;
  bool pressedOnSurface_ = false;
};

}  // namespace marlu
