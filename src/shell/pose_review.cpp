#include "shell/pose_review.h"

#include <QTimer>

#include "analysis/finding_text.h"
#include "analysis/motion_check.h"
#include "robot/motion_control.h"

namespace marlu {
namespace {

constexpr double kDefaultFrameMs = 1000.0 / 60.0;

}  // namespace

PoseReview::PoseReview(ToolkitServices& toolkit, const ChannelTable& table,
                       std::function<double()> frameMs, QObject* parent)
    : QObject(parent), toolkit_(toolkit), table_(table), frameMs_(std::move(frameMs)) {}

PoseReview::~PoseReview() {
  if (link_ != nullptr) link_->RemoveListener(listener_);
}

void PoseReview::Watch(ComLink& link) {
  if (link_ != nullptr) link_->RemoveListener(listener_);
  link_ = &link;
  listener_ = link.AddListener([this](const LinkEvent& event) {
    if (event.kind == LinkEvent::Kind::Received && event.fate == LineFate::Accepted) {
      Accepted(event);
    }
  });
}

void PoseReview::Accepted(const LinkEvent& event) {
  if (model_ == nullptr) return;
  // Told before Motion takes the line: the robot still stands where the motion starts.
  Waiting w;
  for (int n = 1; n <= kChannels; ++n) w.start[n] = table_.CurrentPos[n];
  std::string_view text = event.text;
  // The link adds the line feed that ended the line; Motion never sees it.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  w.line.assign(text);
  if (w.line.size() < kPoseLineLength) w.line.resize(kPoseLineLength, ' ');
  const bool first = waiting_.empty();
  waiting_.push_back(std::move(w));
  // The pump never runs the event loop, so this comes after the reply has been sent.
  if (first) QTimer::singleShot(0, this, &PoseReview::ReviewWaiting);
}

void PoseReview::ReviewWaiting() {
  std::vector<Waiting> lines;
  lines.swap(waiting_);
  double frameMs = frameMs_ ? frameMs_() : 0.0;
  if (!(frameMs > 0.0)) frameMs = kDefaultFrameMs;
  if (model_ == nullptr) return;
  for (const Waiting& w : lines) {
    const MotionAnalysis motion = AnalysePoseLine(*model_, w.start, w.line, 1000.0 / frameMs);
    const std::uint32_t now = toolkit_.NowMs();
    for (const Finding& f : motion.findings) {
      const Note note{std::string(FindingKindName(f.kind)), FindingText(f)};
      for (const Listener& l : listeners_) l(now, note);
    }
  }
}

}  // namespace marlu
