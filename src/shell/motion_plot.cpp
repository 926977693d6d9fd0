// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/motion_plot.h"

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>

namespace marlu {

MotionPlot::MotionPlot(QWidget* parent) : QChartView(parent) {
  auto* chart = new QChart;
  chart->legend()->setAlignment(Qt::AlignRight);
  chart->setMargins(QMargins(4, 4, 4, 4));
  axisX_ = new QValueAxis;
  axisX_->setLabelFormat(QStringLiteral("%d"));
  axisX_->setTitleText(QString::fromUtf8("時間 (ms)"));
  axisY_ = new QValueAxis;
  // The vertical axis is fixed at 0 to 255, the span of the std::uint8_t home values that every
  // curve starts from.
  axisY_->setRange(0, 255);
  axisY_->setTickCount(5);
  axisY_->setLabelFormat(QStringLiteral("%d"));
  chart->addAxis(axisX_, Qt::AlignBottom);
  chart->addAxis(axisY_, Qt::AlignLeft);
  setChart(chart);
  setRenderHint(QPainter::Antialiasing, false);
  setMinimumHeight(160);
}

// Grows series_ until index i exists. Series are created once and reused by later Show calls and
// are never removed; the series is added to the chart before being attached to its axes, so its
// points follow the axes' ranges.
QLineSeries* MotionPlot::SeriesFor(std::size_t i) {
  while (series_.size() <= i) {
    auto* s = new QLineSeries;
    chart()->addSeries(s);
    s->attachAxis(axisX_);
    s->attachAxis(axisY_);
    series_.push_back(s);
  }
  return series_[i];
}

void MotionPlot::Show(const MotionDocument& doc, const std::vector<int>& channels,
                      const std::array<std::uint8_t, kChannels>& home) {
  // path_ is kept for RowAt and drawForeground, so clicks and row lines follow the same steps as
  // the curves, at most kMaxSteps of them.
  path_ = PlaybackPath(doc.Table(), 0, 1, kMaxSteps);
  // An empty path, or one ending at 0 ms, still gets a 0 to 1 axis, so the axis never has zero
  // width.
  const double endMs = path_.empty() ? 1.0 : static_cast<double>(path_.back().endMs);
  axisX_->setRange(0, std::max(endMs, 1.0));
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const int n = channels[i];
    // Channel numbers start at 1 while home and row.pos are indexed from 0; channel 3 reads
    // home[2].
    const std::size_t c = static_cast<std::size_t>(n - 1);
    QList<QPointF> points;
    // One point at time 0 from home, then one per step at its end time: N steps give N + 1 points.
    points.reserve(static_cast<qsizetype>(path_.size() + 1));
    double at = home[c];
    points.append(QPointF(0, at));
    for (const PathStep& s : path_) {
      const EditRow& row = doc.Row(s.row);
      // A row that only asks holds the pose; the others move to theirs in a straight line.
      if (row.inert.empty()) at = row.pos[c];
      // A moving row draws a straight ramp from the previous step's end; for example home 100 and
      // a row at 200 ending at 500 ms give a line from (0, 100) to (500, 200).
      points.append(QPointF(static_cast<double>(s.endMs), at));
    }
    QLineSeries* series = SeriesFor(i);
    series->setName(QString(QChar(ChannelLetter(n))));
    series->replace(points);
    series->setVisible(true);
  }
  // Series beyond the channel count are emptied and hidden rather than deleted, so SeriesFor can
  // reuse them on the next call.
  for (std::size_t i = channels.size(); i < series_.size(); ++i) {
    series_[i]->clear();
    series_[i]->setVisible(false);
  }
  // Hidden series keep no legend entry.
  for (QLineSeries* s : series_) {
    for (auto* marker : chart()->legend()->markers(s)) marker->setVisible(s->isVisible());
  }
  // Repaints so that drawForeground draws its row lines for the new path.
  viewport()->update();
}

// upper_bound finds the first step whose end lies after ms. With ends at 200 and 500, ms 200 gives
// the second step, ms 600 gives the last row, and any negative ms or an empty path gives -1.
int MotionPlot::RowAt(double ms) const {
  auto it = std::upper_bound(path_.begin(), path_.end(), ms,
                             [](double t, const PathStep& s) { return t < s.endMs; });
  if (it == path_.end()) return path_.empty() || ms < 0 ? -1 : path_.back().row;
  return ms < 0 ? -1 : it->row;
}

double MotionPlot::TimeAt(QPoint pos) const {
  const QPointF scene = mapToScene(pos);
  const QPointF inChart = chart()->mapFromScene(scene);
  // The first series is passed so that the value is read on the axes it is attached to.
  return chart()->mapToValue(inChart, series_.empty() ? nullptr : series_.front()).x();
}

void MotionPlot::mousePressEvent(QMouseEvent* event) {
  // A left press inside the plot area is consumed even when RowAt finds no row; other presses go
  // to QChartView.
  if (event->button() == Qt::LeftButton && !series_.empty()) {
    const QPointF scene = mapToScene(event->position().toPoint());
    if (chart()->plotArea().contains(chart()->mapFromScene(scene))) {
      const int row = RowAt(TimeAt(event->position().toPoint()));
      if (row >= 0) emit rowClicked(row);
      event->accept();
      return;
    }
  }
  QChartView::mousePressEvent(event);
}

void MotionPlot::drawForeground(QPainter* painter, const QRectF& rect) {
  QChartView::drawForeground(painter, rect);
  // After the chart is painted, a dashed line marks each step's start, labelled with its row
  // number in hexadecimal, clipped to the plot area.
  if (series_.empty() || path_.empty()) return;
  const QRectF area = chart()->plotArea();
  painter->save();
  painter->setClipRect(area);
  painter->setPen(QPen(QColor(128, 128, 128, 140), 1, Qt::DashLine));
  QFont small = painter->font();
  small.setPointSizeF(7);
  painter->setFont(small);
  // Labels only where there is room for them.
  double lastLabel = -1e9;
  for (const PathStep& s : path_) {
    const QPointF p =
        chart()->mapToPosition(QPointF(static_cast<double>(s.startMs), 0), series_.front());
    painter->drawLine(QPointF(p.x(), area.top()), QPointF(p.x(), area.bottom()));
    if (p.x() - lastLabel >= 18) {
      painter->drawText(QPointF(p.x() + 2, area.top() + 10),
                        QString::asprintf("%02X", static_cast<unsigned>(s.row)));
      lastLabel = p.x();
    }
  }
  painter->restore();
}

}  // namespace marlu
