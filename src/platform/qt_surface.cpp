// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt_surface.h"

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QPoint>
#include <QVarLengthArray>
#include <algorithm>

namespace marlu {
namespace {

// Our colours hold red in the lowest byte; Qt's hold blue there.
QColor ToQColor(std::uint32_t c) {
  // Bytes 0, 1 and 2 become red, green and blue, so 0x0000FF is pure red. The top byte is dropped,
  // and qRgb makes the colour opaque.
  return QColor(qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                     static_cast<int>((c >> 16) & 0xFF)));
}

}  // namespace

// image_ starts out null, so Resize always makes a black picture here and marks all of it changed.
QtSurface::QtSurface(QSize size) { Resize(size); }

QtSurface::~QtSurface() { EndPainting(); }

void QtSurface::Resize(QSize size) {
  // Any painting on the current image is finished before image_ can be replaced.
  EndPainting();
  // A zero or negative side leaves a null image. BeginPainting then fails, so every drawing call
  // does nothing.
  if (size.width() <= 0 || size.height() <= 0) {
    image_ = QImage();
    dirty_ = QRect();
    changed_ = QRect();
    return;
  }
  // An unchanged size keeps the picture and both areas, so no redraw is forced.
  if (!image_.isNull() && image_.size() == size) return;
  image_ = QImage(size, QImage::Format_RGB32);
  image_.fill(Qt::black);
  dirty_ = QRect();
  // The whole new picture is reported as changed, and nothing is dirty since it is already all
  // black.
  changed_ = image_.rect();
}

bool QtSurface::BeginPainting() {
  // Later drawing calls in the same frame reuse the painter that is already active.
  if (painter_.isActive()) return true;
  if (image_.isNull()) return false;
  if (!painter_.begin(&image_)) return false;
  painter_.setRenderHint(QPainter::Antialiasing, false);
  // A fresh begin starts from the painter's default pen and brush, so the cached state is
  // forgotten and the next Polygon sets both.
  penSet_ = false;
  brushSet_ = false;
  return true;
}

void QtSurface::EndPainting() const {
  if (painter_.isActive()) painter_.end();
}

const QImage& QtSurface::Image() const {
  EndPainting();
  return image_;
}

void QtSurface::Clear() {
  if (!BeginPainting()) return;
  // Only the painted area needs blackening, because the rest is still black from the last clear or
  // resize. The blackened area is also added to changed_ so the window shows it.
  if (!dirty_.isEmpty()) painter_.fillRect(dirty_, Qt::black);
  changed_ |= dirty_;
  dirty_ = QRect();
}

void QtSurface::SetFillColor(std::uint32_t color) { fill_ = color; }

void QtSurface::SetForeColor(std::uint32_t color) { fore_ = color; }

void QtSurface::SetFillSolid(bool solid) { solid_ = solid; }

void QtSurface::Polygon(const ScreenPoint* points, int count) {
  if (points == nullptr || count <= 0 || !BeginPainting()) return;
  if (!penSet_ || penColor_ != fore_) {
    QPen pen(ToQColor(fore_));
    pen.setWidth(1);
    painter_.setPen(pen);
    penColor_ = fore_;
    penSet_ = true;
  }
  // The fill colour matters only for a solid brush, so a colour change while hollow does not reset
  // the brush.
  if (!brushSet_ || brushSolid_ != solid_ || (solid_ && brushColor_ != fill_)) {
    if (solid_) {
      painter_.setBrush(ToQColor(fill_));
    } else {
      painter_.setBrush(Qt::NoBrush);
    }
    brushColor_ = fill_;
    brushSolid_ = solid_;
    brushSet_ = true;
  }
  QVarLengthArray<QPoint, 8> pts(count);
  // The bounds are 64-bit so that the margin of 2 below cannot overflow int coordinates. count > 0
  // makes points[0] valid.
  std::int64_t left = points[0].X, right = left, top = points[0].Y, bottom = top;
  for (int i = 0; i < count; ++i) {
    pts[i] = QPoint(points[i].X, points[i].Y);
    left = std::min<std::int64_t>(left, points[i].X);
    right = std::max<std::int64_t>(right, points[i].X);
    top = std::min<std::int64_t>(top, points[i].Y);
    bottom = std::max<std::int64_t>(bottom, points[i].Y);
  }
  painter_.drawPolygon(pts.constData(), count);
  // The fill and the one-pixel outline stay within the corners' bounds; a margin for safety.
  const QRect area = image_.rect();
  const auto clampX = [&](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, area.left(), area.right()));
  };
  const auto clampY = [&](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, area.top(), area.bottom()));
  };
  // A polygon wholly outside the picture adds nothing. For example, x from -50 to -10 gives right
  // + 2 = -8, which is left of 0.
  if (right + 2 >= area.left() && left - 2 <= area.right() && bottom + 2 >= area.top() &&
      top - 2 <= area.bottom()) {
    // The area is clamped to the picture. For example, corners from (-3, 10) to (20, 30) mark (0,
    // 8) to (22, 32).
    const QRect painted(QPoint(clampX(left - 2), clampY(top - 2)),
                        QPoint(clampX(right + 2), clampY(bottom + 2)));
    dirty_ |= painted;
    changed_ |= painted;
  }
}

QRect QtSurface::TakeChangedArea() {
  // Taking the area resets it, so each change is reported once.
  const QRect area = changed_;
  changed_ = QRect();
  return area;
}

void QtSurface::Refresh() {
  // The painter ends so that the callback sees a finished image, and the next drawing begins a new
  // one.
  EndPainting();
  if (onRefresh_) onRefresh_();
}

}  // namespace marlu
