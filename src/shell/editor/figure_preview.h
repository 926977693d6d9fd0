// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The motion editor's own view of the figure: a pose of the rows (the selected row's, or the one
// the timeline is scrubbed to) drawn by the same engine and figure as the main window, but with a
// channel table of its own, so the robot, its replies and the main window's picture stay as they
// are.

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "common/toolkit.h"
#include "platform/qt_surface.h"
#include "robot/channel_table.h"
#include "robot/kestan_m.h"

namespace marlu {

class Sys3D;

class FigurePreview : public QWidget {
  Q_OBJECT
 public:
  FigurePreview(ToolkitServices& toolkit, const ChannelTable& table, QWidget* parent = nullptr);
  ~FigurePreview() override;

  // Shows the logical positions `pos` (channel 1 first) as the player would send them.
  void ShowPose(const std::array<std::uint8_t, kChannels>& pos);
  // The servo positions drawn now, at indices 1 to 24.
  const ChannelTable::Column& Drawn() const { return robot_.table.CurrentPos; }
  const QImage& Picture() const { return surface_.Image(); }

  QSize sizeHint() const override { return {220, 260}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Draw();

  const ChannelTable& table_;
  QtSurface surface_;
  std::unique_ptr<Sys3D> sys_;
  KestanM robot_;
};

}  // namespace marlu
