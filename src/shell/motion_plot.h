// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The motion editor's plot: the chosen channels' logical positions over time along the player's
// path through the rows (repeats 1, no stop), each row's start marked by a vertical line. A click
// picks the row that plays at that moment.

#include <QChartView>
#include <array>
#include <cstdint>
#include <vector>

#include "motions/motion_document.h"
#include "motions/playback_path.h"

class QLineSeries;
class QValueAxis;

namespace marlu {

class MotionPlot : public QChartView {
  Q_OBJECT
 public:
  // The longest path drawn: a loop without a way out is drawn this many rows long.
  static constexpr int kMaxSteps = 1024;

  explicit MotionPlot(QWidget* parent = nullptr);

  // Draws `channels` (1 to 24) of `doc`, starting from the logical `home` pose.
  void Show(const MotionDocument& doc, const std::vector<int>& channels,
            const std::array<std::uint8_t, kChannels>& home);

  const std::vector<PathStep>& Path() const { return path_; }
  // The row that plays at `ms` on the path; -1 outside it.
  int RowAt(double ms) const;
  // The time under a point of the widget.
  double TimeAt(QPoint pos) const;

 signals:
  void rowClicked(int row);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void drawForeground(QPainter* painter, const QRectF& rect) override;

 private:
  QLineSeries* SeriesFor(std::size_t i);

  std::vector<QLineSeries*> series_;
  QValueAxis* axisX_ = nullptr;
  QValueAxis* axisY_ = nullptr;
  std::vector<PathStep> path_;
};

}  // namespace marlu
