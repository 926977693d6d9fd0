// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/editor/motion_plot.h"

#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "robot/motion_control.h"

namespace marlu {
namespace {

// The shortest time span the view zooms in to.
constexpr double kMinSpanMs = 64;

}  // namespace

// The time field is printed as two upper-case hex digits followed by its length in ms. For
// example, a time of 30 prints as "1E (" then 30 × kMsPerTimeUnit, then " ms)".
QString MotionTimeText(int time) {
  return QString::asprintf("%02X (%d ms)", static_cast<unsigned>(time), time * kMsPerTimeUnit);
}

// Builds the chart with one horizontal time axis and one vertical position axis; each series
// created later by SeriesFor attaches to both.
MotionPlot::MotionPlot(QWidget* parent) : QChartView(parent) {
  auto* chart = new QChart;
  // The chart's own legend cuts entries off once there are many; the plot writes its own.
  chart->legend()->hide();
  // The 18-pixel top margin leaves room above the plot area for the channel legend that
  // drawForeground paints by hand.
  chart->setMargins(QMargins(4, 18, 4, 4));
  axisX_ = new QValueAxis;
  axisX_->setLabelFormat(QStringLiteral("%d"));
  axisX_->setTitleText(QString::fromUtf8("時間 (ms)"));
  axisY_ = new QValueAxis;
  // Positions are byte values, so the vertical range is fixed at 0 to 255 and never follows the
  // data.
  axisY_->setRange(0, 255);
  axisY_->setTickCount(5);
  axisY_->setLabelFormat(QStringLiteral("%d"));
  chart->addAxis(axisX_, Qt::AlignBottom);
  chart->addAxis(axisY_, Qt::AlignLeft);
  setChart(chart);
  setRenderHint(QPainter::Antialiasing, false);
  setMinimumHeight(160);
  // Without mouse tracking, mouseMoveEvent would only arrive while a button is held, and the
  // cursor could not change when the pointer nears a row's end line.
  setMouseTracking(true);
}

// i is 0-based; i % 8 (spread by the multiplier 7) picks one of 8 hues 45° apart, and i / 8 picks
// an offset of 15° per group and one of three saturation/value pairs. kSat and kVal have three
// entries, so i / 8 stays in range only while kChannels is at most 24.
QColor MotionPlot::ChannelColor(int n) {
  // Hues spread around the circle in an order that puts far hues on neighbouring channels, in
  // three strengths, so no two of the 24 look alike.
  const int i = std::clamp(n, 1, kChannels) - 1;
  // Because 7 and 8 share no factor, i * 7 % 8 visits all eight slots within each group of eight.
  // For example, i = 0 gives hue 0, i = 1 gives 315, i = 2 gives 270, and i = 8 gives 15 in the
  // second strength.
  const int hue = (i * 7 % 8) * 45 + (i / 8) * 15;
  static constexpr int kSat[3] = {230, 255, 170};
  static constexpr int kVal[3] = {200, 140, 230};
  return QColor::fromHsv(hue % 360, kSat[i / 8], kVal[i / 8]);
}

// Series are made only when a larger index is first asked for, then kept and reused by later Show
// calls. Show hides the surplus ones instead of removing them from the chart.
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
  // The path is rebuilt from the document's table on every Show, starting at row 0 and capped at
  // kMaxSteps steps. Every later lookup (RowAt, StepNearX, the playhead) indexes this vector.
  path_ = PlaybackPath(doc.Table(), 0, 1, kMaxSteps);
  // A drag of a row's end line names a step of the path it began on.
  if (dragStep_ >= static_cast<int>(path_.size())) dragStep_ = -1;
  // The playhead stays on its step while the rows' edits leave the row there.
  if (playingRow_ >= 0 && (playingStep_ < 0 || playingStep_ >= static_cast<int>(path_.size()) ||
                           path_[static_cast<std::size_t>(playingStep_)].row != playingRow_)) {
    // Searching after -1 starts from the beginning of the path, so the playhead lands on the row's
    // first pass.
    playingStep_ = StepOfPass(playingRow_, -1);
  }
  // endMs_ is at least 1 even for an empty path, so the spans and divisions in ApplyView, ZoomBy
  // and TimeAt never work on zero.
  endMs_ = path_.empty() ? 1.0 : std::max(static_cast<double>(path_.back().endMs), 1.0);
  channels_ = channels;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const int n = channels[i];
    // Channels are numbered from 1, and home and pos are indexed from 0. A channel outside 1 to
    // kChannels would index past the arrays.
    const std::size_t c = static_cast<std::size_t>(n - 1);
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(path_.size() + 1));
    double at = home[c];
    // Each line starts at time 0 from the home pose and gains one point at the end time of every
    // step. For example, home 128 and a first row at 200 ending at 480 ms give a straight segment
    // from (0,128) to (480,200).
    points.append(QPointF(0, at));
    for (const PathStep& s : path_) {
      const EditRow& row = doc.Row(s.row);
      // A row that only asks holds the pose; the others move to theirs in a straight line.
      if (row.inert.empty()) at = row.pos[c];
      points.append(QPointF(static_cast<double>(s.endMs), at));
    }
    QLineSeries* series = SeriesFor(i);
    series->setName(QString(QChar(ChannelLetter(n))));
    series->setPen(QPen(ChannelColor(n), 2));
    // replace() swaps in the whole point list at once instead of appending point by point.
    series->replace(points);
    series->setVisible(true);
  }
  // Series beyond the chosen channels are emptied and hidden, so a shorter channel list leaves no
  // stale lines.
  for (std::size_t i = channels.size(); i < series_.size(); ++i) {
    series_[i]->clear();
    series_[i]->setVisible(false);
  }
  // Only a longer findings list is trimmed to the row count; a shorter one is left alone, because
  // drawForeground checks each row against its size.
  if (findings_.size() > static_cast<std::size_t>(doc.RowCount())) {
    findings_.resize(static_cast<std::size_t>(doc.RowCount()));
  }
  ApplyView();
}

void MotionPlot::ApplyView() {
  // Whole view, or any span that reaches the path's length, snaps to 0..endMs_ and keeps following
  // the length on later Shows. A view that runs past a shortened path is slid left with its span
  // kept. For example, endMs_ 1000 and view 800..1200 become 600..1000.
  if (wholeView_ || viewEnd_ - viewStart_ >= endMs_) {
    viewStart_ = 0;
    viewEnd_ = endMs_;
    wholeView_ = true;
  } else if (viewEnd_ > endMs_) {
    viewStart_ = std::max(0.0, endMs_ - (viewEnd_ - viewStart_));
    viewEnd_ = endMs_;
  }
  axisX_->setRange(viewStart_, viewEnd_);
  // The overlays (row lines, findings, drag line, playhead) live in drawForeground, so the
  // viewport must repaint even when the axis range did not change.
  viewport()->update();
}

void MotionPlot::ZoomBy(double factor, double aroundMs) {
  const double span = viewEnd_ - viewStart_;
  // The lower bound is min(kMinSpanMs, endMs_) so that clamp's low bound never exceeds its high
  // bound when the whole path is shorter than 64 ms.
  const double next = std::clamp(span / factor, std::min(kMinSpanMs, endMs_), endMs_);
  // share is where the pointer time sits in the current view as a fraction. The new start keeps
  // that fraction, so the time under the pointer stays put. For example, view 0..1000 of a 2000 ms
  // path, factor 1.25 around 500: next 800, share 0.5, view 100..900.
  const double share = span > 0 ? (aroundMs - viewStart_) / span : 0.5;
  viewStart_ = std::clamp(aroundMs - share * next, 0.0, endMs_ - next);
  viewEnd_ = viewStart_ + next;
  wholeView_ = next >= endMs_;
  ApplyView();
}

void MotionPlot::ScrollBy(double ms) {
  const double span = viewEnd_ - viewStart_;
  // The start is held in [0, endMs_ − span], with the upper bound raised to 0 when the span
  // exceeds the path; the span itself is never changed by a scroll.
  viewStart_ = std::clamp(viewStart_ + ms, 0.0, std::max(0.0, endMs_ - span));
  viewEnd_ = viewStart_ + span;
  ApplyView();
}

void MotionPlot::SetFindings(std::vector<bool> rows) {
  // Equal findings skip the repaint, so callers may send the same list on every check.
  if (rows == findings_) return;
  findings_ = std::move(rows);
  viewport()->update();
}

void MotionPlot::SetPlayingRow(int row, std::uint32_t sinceMs) {
  // StepOfPass reads the old playingRow_ and playingStep_, so it must run before they are
  // overwritten. A playback already running searches past its current step to find a loop's next
  // pass; a new one searches from the start.
  playingStep_ = row < 0 ? -1 : StepOfPass(row, playingRow_ < 0 ? -1 : playingStep_);
  playingRow_ = row;
  playingSince_ = sinceMs;
  viewport()->update();
}

int MotionPlot::StepOfPass(int row, int after) const {
  // The search runs forward from after + 1 to the end, then wraps from 0 up to after. For example,
  // on rows [0,1,0,1], row 0 after step 2 finds nothing ahead and wraps to step 0.
  const int steps = static_cast<int>(path_.size());
  for (int i = std::max(after + 1, 0); i < steps; ++i) {
    if (path_[static_cast<std::size_t>(i)].row == row) return i;
  }
  for (int i = 0; i <= after && i < steps; ++i) {
    if (path_[static_cast<std::size_t>(i)].row == row) return i;
  }
  return -1;
}

double MotionPlot::PlayheadMs() const {
  // The playhead is placed at the step's start plus the time elapsed since the pass began. The
  // elapsed time is capped at the step's length, so the playhead waits at the row's end until the
  // next SetPlayingRow; with no nowMs set it stays at the start.
  if (playingRow_ < 0 || playingStep_ < 0) return -1;
  const PathStep& s = path_[static_cast<std::size_t>(playingStep_)];
  // The clock wraps; the unsigned difference stays right.
  const double elapsed = nowMs ? static_cast<double>(nowMs() - playingSince_) : 0.0;
  return static_cast<double>(s.startMs) +
         std::min(elapsed, static_cast<double>(s.endMs - s.startMs));
}

void MotionPlot::SetScrub(double ms) {
  scrubMs_ = ms;
  viewport()->update();
}

int MotionPlot::RowAt(double ms) const {
  // The comparator makes upper_bound return the first step whose end lies after ms, which relies
  // on path_ being ordered by endMs. For example, with steps ending at 480 and 960, ms 480 falls
  // in the second step.
  auto it = std::upper_bound(path_.begin(), path_.end(), ms,
                             [](double t, const PathStep& s) { return t < s.endMs; });
  // A time past the last end still yields the last row; only a negative time or an empty path
  // gives -1.
  if (it == path_.end()) return path_.empty() || ms < 0 ? -1 : path_.back().row;
  return ms < 0 ? -1 : it->row;
}

double MotionPlot::TimeAt(QPoint pos) const {
  const QRectF area = chart()->plotArea();
  // The widget point goes through scene coordinates into chart coordinates, which is the space
  // plotArea() is given in. The x offset is then scaled linearly across the view span.
  const QPointF inChart = chart()->mapFromScene(mapToScene(pos));
  if (area.width() <= 0) return viewStart_;
  return viewStart_ + (inChart.x() - area.left()) / area.width() * (viewEnd_ - viewStart_);
}

// XAt is the inverse of TimeAt: from time to chart x, then back through scene coordinates to a
// widget x.
double MotionPlot::XAt(double ms) const {
  const QRectF area = chart()->plotArea();
  const double span = viewEnd_ - viewStart_;
  const double inChart = area.left() + (span > 0 ? (ms - viewStart_) / span : 0) * area.width();
  return mapFromScene(chart()->mapToScene(QPointF(inChart, 0))).x();
}

int MotionPlot::StepNearX(double x) const {
  int best = -1;
  // The starting distance kGrabPixels + 0.5 allows lines up to kGrabPixels away after rounding.
  // The strict < means the earlier step wins when two end lines are equally near.
  double bestDistance = kGrabPixels + 0.5;
  for (std::size_t i = 0; i < path_.size(); ++i) {
    const double d = std::abs(XAt(static_cast<double>(path_[i].endMs)) - x);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

int MotionPlot::DraggedTime(int step, double ms) const {
  const PathStep& s = path_[static_cast<std::size_t>(step)];
  // Motion times are counted in steps of kMsPerTimeUnit; a half goes to the even neighbour.
  const double units = std::nearbyint((ms - static_cast<double>(s.startMs)) / kMsPerTimeUnit);
  // The field is one byte and at least 1, so dragging left of the row's start gives 1 and dragging
  // far right gives 255.
  return static_cast<int>(std::clamp(units, 1.0, 255.0));
}

void MotionPlot::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Presses outside the plot area, such as on the axes or the legend, fall through to QChartView.
  const bool inArea = chart()->plotArea().contains(chart()->mapFromScene(mapToScene(pos)));
  if (event->button() == Qt::MiddleButton && inArea) {
    panning_ = true;
    panFromX_ = pos.x();
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton && inArea && !path_.empty()) {
    // Near an end line the press starts a line drag and nothing is emitted yet; anywhere else on
    // the plot it scrubs at once.
    dragStep_ = StepNearX(pos.x());
    if (dragStep_ >= 0) {
      dragMs_ = TimeAt(pos);
    } else {
      scrubbing_ = true;
      const double ms = std::clamp(TimeAt(pos), 0.0, endMs_);
      SetScrub(ms);
      const int row = RowAt(ms);
      // rowClicked is emitted before scrubbed, and only when a row lies under the clamped time.
      if (row >= 0) emit rowClicked(row);
      emit scrubbed(ms);
    }
    event->accept();
    return;
  }
  QChartView::mousePressEvent(event);
}

void MotionPlot::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (panning_) {
    const QRectF area = chart()->plotArea();
    // The pixel distance is converted to ms with the current span. Moving the pointer right
    // scrolls to earlier times, so the plot follows the hand.
    if (area.width() > 0) ScrollBy((panFromX_ - pos.x()) / area.width() * (viewEnd_ - viewStart_));
    panFromX_ = pos.x();
  } else if (dragStep_ >= 0) {
    dragMs_ = TimeAt(pos);
    viewport()->update();
  } else if (scrubbing_) {
    const double ms = std::clamp(TimeAt(pos), 0.0, endMs_);
    SetScrub(ms);
    emit scrubbed(ms);
  } else {
    // With no button held, only the cursor shape changes, showing where a press would grab an end
    // line.
    setCursor(StepNearX(pos.x()) >= 0 ? Qt::SizeHorCursor : Qt::ArrowCursor);
  }
  QChartView::mouseMoveEvent(event);
}

void MotionPlot::mouseReleaseEvent(QMouseEvent* event) {
  if (dragStep_ >= 0 && event->button() == Qt::LeftButton) {
    const int step = dragStep_;
    dragStep_ = -1;
    const PathStep& s = path_[static_cast<std::size_t>(step)];
    // The time is recomputed from the release point, not from the last move, so a release without
    // a final move still lands right.
    const int time = DraggedTime(step, TimeAt(event->position().toPoint()));
    viewport()->update();
    // timeDragged is emitted only when the new field gives a length other than the step's current
    // length. A drag that ends where it began changes nothing and adds no undo step.
    if (static_cast<double>(s.endMs - s.startMs) != time * static_cast<double>(kMsPerTimeUnit))
      emit timeDragged(s.row, time);
    event->accept();
    return;
  }
  // Any other release ends both a pan and a scrub, whichever button is let go.
  panning_ = false;
  scrubbing_ = false;
  QChartView::mouseReleaseEvent(event);
}

void MotionPlot::wheelEvent(QWheelEvent* event) {
  const int dy = event->angleDelta().y();
  const int dx = event->angleDelta().x();
  if ((event->modifiers() & Qt::ShiftModifier) || dx != 0) {
    const int d = dx != 0 ? dx : dy;
    // A notch of 120 scrolls an eighth of the visible span. For example, with an 800 ms span, one
    // notch up or left scrolls 100 ms earlier.
    ScrollBy(-d / 120.0 * (viewEnd_ - viewStart_) / 8);
  } else if (dy != 0) {
    // Each vertical notch zooms by 1.25 in or out around the time under the pointer, whatever the
    // delta's size.
    ZoomBy(dy > 0 ? 1.25 : 1 / 1.25, TimeAt(event->position().toPoint()));
  }
  event->accept();
}

void MotionPlot::drawForeground(QPainter* painter, const QRectF& rect) {
  // The chart is painted first, and every overlay below is drawn over it in plotArea coordinates.
  QChartView::drawForeground(painter, rect);
  const QRectF area = chart()->plotArea();
  painter->save();
  QFont small = painter->font();
  small.setPointSizeF(7);
  painter->setFont(small);
  // The legend: a coloured letter per channel drawn, in a line above the plot, wrapped if need be.
  {
    const QFontMetrics metrics(small);
    double x = area.left();
    // The legend is drawn before the clip is set, so it can sit in the top margin above the plot
    // area. It wraps to a new line whenever the next letter would pass the area's right edge.
    double y = area.top() - 6;
    for (int n : channels_) {
      const QString letter(QChar(ChannelLetter(n)));
      const double w = metrics.horizontalAdvance(letter) + 14;
      if (x + w > area.right()) {
        x = area.left();
        y += metrics.height();
      }
      painter->fillRect(QRectF(x, y - 4, 8, 3), ChannelColor(n));
      painter->setPen(ChannelColor(n));
      painter->drawText(QPointF(x + 9, y), letter);
      x += w;
    }
  }
  // From here on, row lines, bands and markers that lie partly outside the view are cut at the
  // plot area.
  painter->setClipRect(area);
  painter->setPen(QPen(QColor(128, 128, 128, 140), 1, Qt::DashLine));
  const auto sceneX = [&](double ms) {
    // The 1e-9 floor keeps a zero span from dividing by zero.
    return area.left() + (ms - viewStart_) / std::max(viewEnd_ - viewStart_, 1e-9) * area.width();
  };
  // Labels only where there is room for them.
  double lastLabel = -1e9;
  for (const PathStep& s : path_) {
    const double x = sceneX(static_cast<double>(s.startMs));
    // Start lines outside the view, plus 1 px of slack, are skipped entirely.
    if (x < area.left() - 1 || x > area.right() + 1) continue;
    painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    if (x - lastLabel >= 18) {
      painter->drawText(QPointF(x + 2, area.top() + 10),
                        QString::asprintf("%02X", static_cast<unsigned>(s.row)));
      lastLabel = x;
    }
  }
  // Rows whose motion has findings: an amber band along the top of their time.
  for (const PathStep& s : path_) {
    const auto r = static_cast<std::size_t>(s.row);
    if (r >= findings_.size() || !findings_[r]) continue;
    const double x0 = sceneX(static_cast<double>(s.startMs));
    const double x1 = sceneX(static_cast<double>(s.endMs));
    // The band is at least 2 px wide, so a row too short to see at this zoom still shows its
    // finding.
    painter->fillRect(QRectF(x0, area.top(), std::max(x1 - x0, 2.0), 4), QColor(230, 150, 0));
  }
  if (dragStep_ >= 0) {
    // The drag line shows the snapped time a release would give, not the raw pointer position.
    const int time = DraggedTime(dragStep_, dragMs_);
    const PathStep& s = path_[static_cast<std::size_t>(dragStep_)];
    const double x =
        sceneX(static_cast<double>(s.startMs) + time * static_cast<double>(kMsPerTimeUnit));
    painter->setPen(QPen(QColor(40, 90, 220), 2));
    painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    painter->drawText(QPointF(x + 3, area.bottom() - 4), MotionTimeText(time));
  }
  if (scrubMs_ >= 0) {
    const double x = sceneX(scrubMs_);
    painter->setPen(QPen(QColor(40, 90, 220), 1));
    painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
  }
  // The playhead is drawn last, so it stays on top of the scrub and drag lines.
  if (const double ms = PlayheadMs(); ms >= 0) {
    const double x = sceneX(ms);
    painter->setPen(QPen(QColor(220, 30, 30), 2));
    painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
  }
  painter->restore();
}

}  // namespace marlu
