// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/com_link.h"

#include <algorithm>

#include "link/line_framing.h"
#include "robot/pose_line_check.h"

namespace marlu {
namespace {

constexpr std::int32_t kBaud = 38400;
// The port's total timeout, milliseconds, as the link opens it.
constexpr std::int16_t kTimeoutMs = 100;
// Closing goes through an open of a port number that is never valid.
constexpr std::int16_t kClosePort = 11;
// Upper bound of one sleep of the link loop; port data and window events end it sooner.
constexpr std::uint32_t kIdleWaitMaxMs = 500;

}  // namespace

ComLink::ComLink(ToolkitServices& toolkit, RobotCom2& com, MotionFn motion, LinkShownFn shown)
    : toolkit_(toolkit), com_(com), motion_(std::move(motion)), shown_(std::move(shown)) {}

void ComLink::ComPump() {
  if (PumpBusy) return;
  // With no port open nothing can arrive, and RecvBuf never holds a complete line between two
  // calls: there is nothing to do, and the drawing code calls this thousands of times a frame.
  if (!com_.IsComOpen()) return;
  PumpBusy = true;
  std::uint32_t now = toolkit_.NowMs();
  std::uint32_t since = now - LastLineTime;
  // The drawing code looks at the port once per millisecond at most: each look costs a system
  // call, and input that comes later in the same millisecond waits for the next one. The link
  // loop, which sleeps after its look, never skips it.
  if (since >= kLineGapMs && (now != lastEmptyPoll_ || !pollWasEmpty_)) {
    // A new controlling program on a network endpoint: the unfinished line of the one that left
    // would otherwise be glued to its first line.
    if (com_.ComPeerChanged()) RecvBuf.clear();
    std::string received = com_.RecvCom();
    if (const std::int64_t dropped = com_.TakeOverflow(); dropped > 0) NotifyOverflow(dropped);
    pollWasEmpty_ = received.empty();
    lastEmptyPoll_ = now;
    AppendReceived(RecvBuf, received);
    if (!RecvBuf.empty()) {
      for (std::string& line : CutLines(RecvBuf)) AnswerLine(line);
    }
  }
  PumpBusy = false;
}

void ComLink::ServeUntil(std::uint32_t untilMs) {
  const auto msLeft = [&] {
    return static_cast<std::uint32_t>(
        std::max<std::int32_t>(0, static_cast<std::int32_t>(untilMs - toolkit_.NowMs())));
  };
  for (;;) {
    const std::uint32_t now = toolkit_.NowMs();
    const auto left = static_cast<std::int32_t>(untilMs - now);
    if (left <= 0 || toolkit_.ShutdownRequested()) return;
    std::uint32_t sleep = static_cast<std::uint32_t>(left);
    if (!PumpBusy && com_.IsComOpen()) {
      const std::uint32_t since = now - LastLineTime;
      if (since < kLineGapMs) {
        // Whatever comes now is not read before the gate opens.
        sleep = std::min(sleep, kLineGapMs - since);
      } else if (com_.WaitComInput(left)) {
        const std::int64_t before = com_.ComInQueue();
        const std::uint32_t answered = LastLineTime;
        // Input that came within the millisecond of an empty look must not wait for the next.
        pollWasEmpty_ = false;
        ComPump();
        const std::int64_t after = com_.ComInQueue();
        if (LastLineTime != answered || after == 0 || after < before) continue;
        // Input waits that the pump cannot take: rather than wake on it again and again, rest
        // until the time is up.
        sleep = msLeft();
      } else {
        // Nothing came in time, or the port fails at once (its peer has hung up): either way
        // there is nothing to read before the time is up.
        sleep = msLeft();
      }
    }
    if (sleep > 0) toolkit_.SleepMs(sleep);
  }
}

void ComLink::AnswerLine(std::string& line) {
  const bool observed = !listeners_.empty();
  // The line as it came, for the listeners: Motion pads an accepted line in place.
  std::string text;
  bool accepted = false;
  if (observed) {
    // Classified and copied before Motion sees it: an accepted line leaves the robot busy.
    text = line + '\n';
    LinkEvent received;
    received.ms = toolkit_.NowMs();
    received.text = text;
    received.fate = FateOf(line, toolkit_.RunTimerEnabled() || (refusing && refusing()));
    accepted = received.fate == LineFate::Accepted;
    if (accepted) received.motionMs = MotionTimeMsOf(line);
    Notify(received);
  }
  const std::string reply = motion_(line, 0);
  com_.SendCom(reply);
  LastLineTime = toolkit_.NowMs();
  if (!observed) return;
  LinkEvent replied;
  replied.kind = LinkEvent::Kind::Replied;
  replied.ms = LastLineTime;
  replied.text = reply;
  replied.busy = toolkit_.RunTimerEnabled();
  Notify(replied);
  if (!accepted) return;
  // Looked at after the reply, which never waits for it: the line drove the robot all the same.
  text.pop_back();
  const PoseLineProblems problems = CheckPoseLine(text);
  if (!problems.Any()) return;
  const std::string names = PoseLineProblemNames(problems);
  const std::string said = PoseLineProblemText(problems);
  LinkEvent malformed;
  malformed.kind = LinkEvent::Kind::Malformed;
  malformed.ms = LastLineTime;
  malformed.text = names;
  malformed.reason = said;
  Notify(malformed);
}

void ComLink::Com_Click(std::string_view comText) {
  if (toolkit_.RunTimerEnabled()) return;
  EndLink();
  char last = comText.empty() ? '\0' : comText.back();
  auto port = static_cast<std::int16_t>(last >= '0' && last <= '9' ? last - '0' : 0);
  if (!com_.OpenCom(port, kBaud, kTimeoutMs)) {
    NotifyOpenFailed(comText);
    return;
  }
  NotifyOpened(comText);
  if (shown_) shown_(true);
  RunLink();
}

bool ComLink::OpenLink(std::string_view endpoint) {
  if (toolkit_.RunTimerEnabled()) return false;
  EndLink();
  if (!com_.OpenPort(endpoint, kBaud, kTimeoutMs)) {
    NotifyOpenFailed(endpoint);
    return false;
  }
  const std::string peer = com_.ComPeerAddress();
  NotifyOpened(peer.empty() ? endpoint : std::string_view(peer));
  if (shown_) shown_(true);
  return true;
}

void ComLink::RunLink() {
  bool outerLoop = inLoop_;
  inLoop_ = true;
  while (com_.IsComOpen()) {
    // What woke us may be input that the port took in within the millisecond of the last empty
    // look; it will not wake us again, so this look must not be skipped.
    pollWasEmpty_ = false;
    ComPump();
    toolkit_.WaitForEvents(IdleWaitMs());
    if (toolkit_.ShutdownRequested()) {
      // The window is closing: release the port so the program can end.
      com_.CloseCom();
      NotifyClosed();
      break;
    }
  }
  inLoop_ = outerLoop;
}

void ComLink::ComBtn_Click() {
  EndLink();
  if (shown_) shown_(false);
}

void ComLink::EndLink() {
  const bool wasOpen = com_.IsComOpen();
  com_.OpenCom(kClosePort, kBaud, 50);
  if (wasOpen) NotifyClosed();
}

int ComLink::AddListener(Listener listener) {
  listeners_.emplace_back(nextListener_, std::move(listener));
  return nextListener_++;
}

void ComLink::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void ComLink::Notify(const LinkEvent& event) {
  for (const auto& entry : listeners_) entry.second(event);
}

void ComLink::NotifyOpened(std::string_view name) {
  if (listeners_.empty()) return;
  LinkEvent opened;
  opened.kind = LinkEvent::Kind::Opened;
  opened.ms = toolkit_.NowMs();
  opened.text = name;
  Notify(opened);
}

void ComLink::NotifyClosed() {
  if (listeners_.empty()) return;
  LinkEvent closed;
  closed.kind = LinkEvent::Kind::Closed;
  closed.ms = toolkit_.NowMs();
  Notify(closed);
}

void ComLink::NotifyOverflow(std::int64_t bytes) {
  if (listeners_.empty()) return;
  LinkEvent overflow;
  overflow.kind = LinkEvent::Kind::Overflow;
  overflow.ms = toolkit_.NowMs();
  overflow.bytes = bytes;
  Notify(overflow);
}

void ComLink::NotifyOpenFailed(std::string_view name) {
  if (listeners_.empty()) return;
  std::string why = com_.ComOpenFailure();
  if (why.empty()) why = com_.ComErrText();
  LinkEvent failed;
  failed.kind = LinkEvent::Kind::OpenFailed;
  failed.ms = toolkit_.NowMs();
  failed.text = name;
  failed.reason = why;
  Notify(failed);
}

std::uint32_t ComLink::IdleWaitMs() {
  std::uint32_t since = toolkit_.NowMs() - LastLineTime;
  if (since < kLineGapMs) return kLineGapMs - since;
  return kIdleWaitMaxMs;
}

}  // namespace marlu
