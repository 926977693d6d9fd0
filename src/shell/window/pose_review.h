// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The posture checks of every pose line the link accepts: the motion it starts, frame by frame
// from the pose the robot stands in to the line's target at the window's frame rate, with the
// servos' speed and range. Worked out on a thread of its own, so neither the reply nor the motion
// ever waits for it; the findings go to the listeners (the monitor's records, the transcript) from
// the event loop, in the order the lines came.

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "analysis/posture.h"
#include "common/executor.h"
#include "common/toolkit.h"
#include "link/com_link.h"
#include "robot/channel_table.h"

namespace marlu {

class PoseReview : public QObject {
  Q_OBJECT
 public:
  // One finding: its kind (balance, support, collision, speed, range) and its text.
  struct Note {
    std::string kind;
    std::string text;
  };
  // `clockMs` is the toolkit clock when the line the finding belongs to was received, as the
  // link's event of that line tells it.
  using Listener = std::function<void(std::uint32_t clockMs, const Note& note)>;

  // `frameMs` gives the window's frame interval (0 when unknown: 60 Hz is assumed). The checks
  // run on `checks`, which must run its tasks one after the other and outlive this.
  PoseReview(ToolkitServices& toolkit, const ChannelTable& table, std::function<double()> frameMs,
             Executor& checks, QObject* parent = nullptr);
  ~PoseReview() override;

  // The checks' thread as the program runs them: one, below the drawing.
  static std::unique_ptr<Executor> CheckingThread();

  // The checks' model; lines accepted while there is none are not checked.
  void SetModel(std::shared_ptr<const PostureModel> model) { model_ = std::move(model); }

  // Checks the lines that `link` accepts from now on.
  void Watch(ComLink& link);
  void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }

  // Waits until every line accepted so far has been checked; its findings are then on their way
  // to the listeners (delivered by the event loop).
  void WaitForChecks() { checks_.WaitIdle(); }
  // Waits for every check and gives its findings to the listeners now. Done by itself when the
  // watched link closes, before anyone hears of the close, so a line's findings never come after
  // it; and at the end of the program, so none are lost.
  void Drain();

 private:
  // A line as it was accepted: where every channel stood and the line.
  struct Waiting {
    ChannelPositions start{};
    std::string line;
  };
  void Accepted(const LinkEvent& event);
  // Gives the listeners every finding that is ready, in the order of the lines.
  void Deliver();

  ToolkitServices& toolkit_;
  const ChannelTable& table_;
  std::function<double()> frameMs_;
  std::shared_ptr<const PostureModel> model_;
  ComLink* link_ = nullptr;
  int listener_ = -1;
  std::vector<Listener> listeners_;
  // Findings worked out and not yet given to the listeners, with their line's receive time;
  // filled by the checking thread.
  std::mutex readyLock_;
  std::vector<std::pair<std::uint32_t, std::vector<Note>>> ready_;
  // Lines are checked one after the other, in order.
  Executor& checks_;
};

}  // namespace marlu
