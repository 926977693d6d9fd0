/*
 * Holds an offscreen RGB32 image that drawing calls paint polygons into through one QPainter,
 * opened on demand. Every drawing call starts the painter through BeginPainting, while Image,
 * Resize, Refresh and the destructor end it first, so the image is never read or replaced while a
 * painter is still active on it. The colour setters only store values; Polygon applies them at the
 * next draw and sets the pen and brush again only when they differ from what it last set since the
 * painter began.
 */
#include "shell/qt_surface.h"

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QPoint>
#include <QVarLengthArray>

namespace marlu {
namespace {

// Our colours hold red in the lowest byte; Qt's hold blue there.
QColor ToQColor(std::uint32_t c) {
  // Only the low three bytes are used and the top byte is ignored; for example 0x00FF8040 gives
  // red 0x40, green 0x80 and blue 0xFF.
  return QColor(qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                     static_cast<int>((c >> 16) & 0xFF)));
}

}  // namespace

QtSurface::QtSurface(QSize size) { Resize(size); }

QtSurface::~QtSurface() { EndPainting(); }

void QtSurface::Resize(QSize size) {
  EndPainting();
  // A width or height of zero or less leaves a null image, on which BeginPainting fails, so every
  // drawing call then does nothing.
  if (size.width() <= 0 || size.height() <= 0) {
    image_ = QImage();
    return;
  }
  // Resizing to the same size keeps the current picture rather than clearing it to black.
  if (!image_.isNull() && image_.size() == size) return;
  image_ = QImage(size, QImage::Format_RGB32);
  image_.fill(Qt::black);
}

bool QtSurface::BeginPainting() {
  if (painter_.isActive()) return true;
  if (image_.isNull()) return false;
  if (!painter_.begin(&image_)) return false;
  painter_.setRenderHint(QPainter::Antialiasing, false);
  // A newly begun painter has its default pen and brush, so the cached state is cleared to make
  // the next Polygon set both again.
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
  painter_.fillRect(image_.rect(), Qt::black);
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
  // A hollow brush does not use the fill colour, so a new fill colour forces a new brush only
  // while solid filling is on.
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
  // Up to 8 points stay on the stack; a longer polygon takes a heap buffer.
  QVarLengthArray<QPoint, 8> pts(count);
  for (int i = 0; i < count; ++i) pts[i] = QPoint(points[i].X, points[i].Y);
  painter_.drawPolygon(pts.constData(), count);
}

void QtSurface::Refresh() {
  EndPainting();
  if (onRefresh_) onRefresh_();
}

}  // namespace marlu
