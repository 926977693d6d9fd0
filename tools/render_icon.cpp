// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the program's icon, an SVG of plain shapes (rect with rx, circle, polygon; fill
// colours only), to a square PNG. The icon is drawn in that subset so the build needs no SVG
// library; anything else in the file is refused rather than drawn wrong.
//
//   render_icon <icon.svg> <size> <out.png>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QXmlStreamReader>
#include <cstdio>

namespace {

// A missing or unparseable attribute reads as 0, so a rect without rx gets square corners.
double Number(const QXmlStreamAttributes& a, const char* name) {
  return a.value(QLatin1String(name)).toDouble();
}

// Returns false so a caller can end with `return Fail(...)`, and the final check can chain it
// after `||`.
bool Fail(const QString& why) {
  std::fprintf(stderr, "render_icon: %s\n", why.toUtf8().constData());
  return false;
}

// Walks start elements in order: the svg element sets up the coordinate mapping and recurses into
// its children, and each shape is filled, then skipped. The first element it cannot draw ends the
// walk with false.
bool Draw(QXmlStreamReader& xml, QPainter& painter) {
  while (xml.readNextStartElement()) {
    const QXmlStreamAttributes a = xml.attributes();
    const QStringView name = xml.name();
    if (name == QLatin1String("svg")) {
      // Split on single spaces, so "0 0 64 64" gives four parts; commas or doubled spaces give
      // another count and are refused.
      const QStringList box = a.value(QLatin1String("viewBox")).toString().split(' ');
      if (box.size() != 4) return Fail(QStringLiteral("the svg element needs a viewBox"));
      const double w = box[2].toDouble();
      const double h = box[3].toDouble();
      if (w <= 0 || h <= 0) return Fail(QStringLiteral("an empty viewBox"));
      const QRectF target = painter.viewport();
      // A viewBox of "0 0 64 64" drawn at size 256 scales by 4 each way; the translate, given
      // after it, is in viewBox units and moves the box's origin to the image's corner.
      painter.scale(target.width() / w, target.height() / h);
      painter.translate(-box[0].toDouble(), -box[1].toDouble());
      // The root element: nothing follows it.
      return Draw(xml, painter);
    }
    // A missing fill or a reference such as a gradient is no colour name, so the colour is invalid
    // and the shape refused.
    const QColor fill(a.value(QLatin1String("fill")).toString());
    if (!fill.isValid()) return Fail(QStringLiteral("a shape without a plain fill colour"));
    QPainterPath path;
    if (name == QLatin1String("rect")) {
      const double rx = Number(a, "rx");
      // The same rx serves as both corner radii.
      path.addRoundedRect(
          QRectF(Number(a, "x"), Number(a, "y"), Number(a, "width"), Number(a, "height")), rx, rx);
    } else if (name == QLatin1String("circle")) {
      const double r = Number(a, "r");
      path.addEllipse(QPointF(Number(a, "cx"), Number(a, "cy")), r, r);
    } else if (name == QLatin1String("polygon")) {
      QPolygonF polygon;
      for (const QString& pair :
           a.value(QLatin1String("points")).toString().split(' ', Qt::SkipEmptyParts)) {
        // Each space-separated entry must be one "x,y" pair: "1,2 3,4" gives two points, while "1
        // 2 3 4" is refused.
        const QStringList xy = pair.split(',');
        if (xy.size() != 2) return Fail(QStringLiteral("a polygon point is not x,y"));
        polygon << QPointF(xy[0].toDouble(), xy[1].toDouble());
      }
      path.addPolygon(polygon);
      path.closeSubpath();
    } else {
      return Fail(QStringLiteral("unsupported element ") + name.toString());
    }
    painter.fillPath(path, fill);
    // Moves past the shape's end tag, so anything nested inside it is never read as a shape of its
    // own.
    xml.skipCurrentElement();
  }
  // Succeeds only when the stream ended without a parse error; otherwise that error is printed.
  return !xml.hasError() || Fail(xml.errorString());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: render_icon <icon.svg> <size> <out.png>\n");
    // Wrong usage exits with 2; every other failure exits with 1.
    return 2;
  }
  QFile svg(QString::fromLocal8Bit(argv[1]));
  // Text that is not a number gives 0, which the check below refuses.
  const int size = QString::fromLocal8Bit(argv[2]).toInt();
  if (!svg.open(QIODevice::ReadOnly) || size <= 0) {
    std::fprintf(stderr, "render_icon: cannot read %s\n", argv[1]);
    return 1;
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // Whatever the shapes leave uncovered stays transparent in the PNG.
  image.fill(Qt::transparent);
  bool drawn = false;
  {
    // The painter lives in its own block so it has finished with the image before the image is
    // saved.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QXmlStreamReader xml(&svg);
    drawn = Draw(xml, painter);
  }
  if (!drawn) return 1;
  if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "render_icon: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
