// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The link monitor: a window beside the main one with the link's recent lines and the channels'
// positions. It takes what the link recorded at most 20 times a second, and only while shown, so
// the link and the drawing never wait for it. While the robot moves it looks from the frames' waits
// for their display slots instead of from its timer (see LookFromFrame).

#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "common/toolkit.h"
#include "link/link_traffic.h"
#include "shell/monitor/channel_model.h"
#include "shell/monitor/traffic_model.h"

class QLabel;
class QPushButton;
class QTableView;

namespace marlu {

class LinkMonitor : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRefreshMs = 50;

  // The toolkit gives the clock and tells whether the robot moves.
  LinkMonitor(LinkTraffic& traffic, const ChannelTable& table, const ChannelModel::Names& names,
              ToolkitServices& toolkit, QWidget* parent = nullptr);

  QTableView* TrafficView = nullptr;
  QTableView* ChannelView = nullptr;
  QPushButton* PauseBtn = nullptr;
  QPushButton* ClearBtn = nullptr;
  QPushButton* CopyBtn = nullptr;
  QLabel* StateLabel = nullptr;

  TrafficModel& Traffic() { return trafficModel_; }
  ChannelModel& Channels() { return channelModel_; }

  // A look: new records into the list (unless paused), changed channels, the link's state.
  // Returns whether anything shown changed.
  bool Refresh();
  // A look from a frame's wait for its display slot, painted at once, when one is due and the
  // monitor is shown. Between two frames of a motion the window's events take time that the
  // motion's clock (the frames' own durations) does not count, so a look there would lengthen the
  // motion; in the wait it is part of the frame. Returns whether it looked.
  bool LookFromFrame();
  // When the last look was, on the toolkit's clock.
  std::uint32_t LookedMs() const { return lookedMs_; }
  // Empties the list and drops what waits.
  void Clear();
  // The selected records as text on the clipboard.
  void CopySelection();
  // The selected records as text, in list order.
  QString SelectedText() const;

  // Wide enough for a whole reply beside the whole channel list.
  QSize sizeHint() const override { return preferred_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowState();
  // What the timer does: a look, unless the frames of a motion are looking.
  void Tick();

  LinkTraffic& traffic_;
  ToolkitServices& toolkit_;
  // When the last look was, on the toolkit's clock.
  std::uint32_t lookedMs_ = 0;
  TrafficModel trafficModel_;
  ChannelModel channelModel_;
  QTimer refresh_;
  QSize preferred_;
  // What the state label shows, so it is set again only when that changes.
  bool stateOpen_ = false;
  bool statePaused_ = false;
  std::size_t stateRows_ = static_cast<std::size_t>(-1);
  std::string stateFailure_;
};

}  // namespace marlu
