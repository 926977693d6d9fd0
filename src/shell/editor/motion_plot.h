// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The motion editor's plot, a timeline: the chosen channels' logical positions over time along
// the player's path through the rows (repeats 1, no stop), each row's start marked by a vertical
// line, rows with findings marked at the top. The wheel zooms the time around the pointer
// (Shift+wheel, or a drag with the middle button, scrolls); dragging a row's end line changes
// that row's time; a click or a drag elsewhere scrubs (the figure preview follows).

#include <QChartView>
#include <QColor>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "motions/motion_document.h"
#include "motions/playback_path.h"

class QLineSeries;
class QValueAxis;

namespace marlu {

// A row's motion time as the plot and the editor's status line show it: "1E (480 ms)".
QString MotionTimeText(int time);

class MotionPlot : public QChartView {
  Q_OBJECT
 public:
  // The longest path drawn: a loop without a way out is drawn this many rows long.
  static constexpr int kMaxSteps = 1024;
  // How near (pixels) to a row's end line a press takes the line rather than scrubbing.
  static constexpr int kGrabPixels = 4;

  explicit MotionPlot(QWidget* parent = nullptr);

  // Draws `channels` (1 to 24) of `doc`, starting from the logical `home` pose.
  void Show(const MotionDocument& doc, const std::vector<int>& channels,
            const std::array<std::uint8_t, kChannels>& home);
  // Rows whose motion has findings, marked on the timeline.
  void SetFindings(std::vector<bool> rows);
  // A pass of a playback over `row` began when the clock read `sinceMs` (-1: the playback has
  // ended). The playhead goes to the row's next place on the path, so a loop's later passes are
  // followed where the path draws them, and moves along it as the clock goes on (`nowMs`, read at
  // every paint).
  void SetPlayingRow(int row, std::uint32_t sinceMs);
  std::function<std::uint32_t()> nowMs;
  // Where the playhead stands on the path (ms); negative when nothing plays.
  double PlayheadMs() const;
  // Where the scrub line stands (ms), or none (negative).
  void SetScrub(double ms);
  double Scrub() const { return scrubMs_; }

  const std::vector<PathStep>& Path() const { return path_; }
  const std::vector<int>& Channels() const { return channels_; }
  // The row that plays at `ms` on the path; -1 outside it.
  int RowAt(double ms) const;
  // The time under a point of the widget, and the point's x for a time.
  double TimeAt(QPoint pos) const;
  double XAt(double ms) const;
  // The time range shown.
  double ViewStart() const { return viewStart_; }
  double ViewEnd() const { return viewEnd_; }
  // Zooms by `factor` (above 1: in) around the time `aroundMs`; scrolls by `ms`.
  void ZoomBy(double factor, double aroundMs);
  void ScrollBy(double ms);
  // The colour of channel n's line: 24 colours that can be told apart.
  static QColor ChannelColor(int n);
  // The path step whose end line lies within kGrabPixels of `x`; -1 when none.
  int StepNearX(double x) const;

 signals:
  void rowClicked(int row);
  // A press or drag on the timeline away from a row's end line.
  void scrubbed(double ms);
  // A row's end line dragged and let go: the row's new motion time field (1 to 255).
  void timeDragged(int row, int time);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void drawForeground(QPainter* painter, const QRectF& rect) override;

 private:
  QLineSeries* SeriesFor(std::size_t i);
  void ApplyView();
  // The motion time field a drag of step `step`'s end line to time `ms` gives.
  int DraggedTime(int step, double ms) const;
  // The first step of `row` on the path after step `after`; a loop that runs more often than the
  // path draws it comes round to its first place again. -1 when the row is not on the path.
  int StepOfPass(int row, int after) const;

  std::vector<QLineSeries*> series_;
  std::vector<int> channels_;
  QValueAxis* axisX_ = nullptr;
  QValueAxis* axisY_ = nullptr;
  std::vector<PathStep> path_;
  std::vector<bool> findings_;
  double endMs_ = 1;
  double viewStart_ = 0;
  double viewEnd_ = 1;
  // Whether the view shows the whole path (and so follows its length).
  bool wholeView_ = true;
  int playingRow_ = -1;
  // The path step the playhead is on.
  int playingStep_ = -1;
  std::uint32_t playingSince_ = 0;
  double scrubMs_ = -1;
  // A drag: of a row's end line (its path step), of the view (middle button), or a scrub.
  int dragStep_ = -1;
  double dragMs_ = 0;
  bool panning_ = false;
  double panFromX_ = 0;
  bool scrubbing_ = false;
};

}  // namespace marlu
