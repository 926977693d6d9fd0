// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/window/pose_review.h"

#include <QMetaObject>

#include "analysis/finding_text.h"
#include "analysis/motion_check.h"
#include "platform/qt_thread_executor.h"
#include "render/frame_rate.h"
#include "robot/motion_control.h"

namespace marlu {
namespace {

constexpr double kDefaultFrameMs = 1000.0 / kUsualFrameHz;

}  // namespace

PoseReview::PoseReview(ToolkitServices& toolkit, const ChannelTable& table,
                       std::function<double()> frameMs, Executor& checks, QObject* parent)
    : QObject(parent),
      toolkit_(toolkit),
      table_(table),
      frameMs_(std::move(frameMs)),
      checks_(checks) {}

std::unique_ptr<Executor> PoseReview::CheckingThread() {
  // Findings may come a little late; a frame of the motion may not. Idle priority (SCHED_IDLE on
  // Linux, where the lower ones change nothing) leaves the drawing every core it wants.
  return std::make_unique<QtThreadExecutor>(QThread::IdlePriority);
}

PoseReview::~PoseReview() {
  if (link_ != nullptr) link_->RemoveListener(listener_);
  // A check under way still posts to this object; what it posts is dropped with it.
  checks_.WaitIdle();
}

void PoseReview::Watch(ComLink& link) {
  if (link_ != nullptr) link_->RemoveListener(listener_);
  link_ = &link;
  listener_ = link.AddListener([this](const LinkEvent& event) {
    if (event.kind == LinkEvent::Kind::Received && event.fate == LineFate::Accepted) {
      Accepted(event);
    }
    if (event.kind == LinkEvent::Kind::Closed) Drain();
  });
}

void PoseReview::Accepted(const LinkEvent& event) {
  if (model_ == nullptr) return;
  // Told before Motion takes the line: the robot still stands where the motion starts.
  Waiting w;
  w.start = table_.CurrentPos;
  std::string_view text = event.text;
  // The link adds the line feed that ended the line; Motion never sees it.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  w.line.assign(text);
  double frameMs = frameMs_ ? frameMs_() : 0.0;
  if (!(frameMs > 0.0)) frameMs = kDefaultFrameMs;
  // The model is immutable and shared: the check keeps it alive however long it takes.
  checks_.Submit(
      [this, model = model_, w = std::move(w), hz = 1000.0 / frameMs, receivedMs = event.ms] {
        const MotionAnalysis motion = AnalysePoseLine(*model, w.start, w.line, hz);
        std::vector<Note> notes;
        for (const Finding& f : motion.findings) {
          notes.push_back(Note{std::string(FindingKindName(f.kind)), FindingText(f)});
        }
        if (notes.empty()) return;
        {
          const std::lock_guard<std::mutex> lock(readyLock_);
          ready_.emplace_back(receivedMs, std::move(notes));
        }
        QMetaObject::invokeMethod(
            this, [this] { Deliver(); }, Qt::QueuedConnection);
      });
}

void PoseReview::Drain() {
  checks_.WaitIdle();
  Deliver();
}

void PoseReview::Deliver() {
  std::vector<std::pair<std::uint32_t, std::vector<Note>>> ready;
  {
    const std::lock_guard<std::mutex> lock(readyLock_);
    ready.swap(ready_);
  }
  for (const auto& [receivedMs, notes] : ready) {
    for (const Note& note : notes) {
      for (const Listener& l : listeners_) l(receivedMs, note);
    }
  }
}

}  // namespace marlu
