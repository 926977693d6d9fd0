// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The link: while a COM port is open, the receive pump answers every line that arrives with the
// status reply of Motion.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/toolkit.h"
#include "link/robot_com2.h"
#include "robot/motion_control.h"

namespace marlu {

// What passes over the link, as the transcript and the monitor see it.
struct LinkEvent {
  enum class Kind { Opened, Received, Replied, Closed, Overflow, OpenFailed, Malformed };
  Kind kind = Kind::Received;
  // The toolkit clock when it happened.
  std::uint32_t ms = 0;
  // Opened: the port's name. Received: the line with the line feed that ended it. Replied: the
  // status reply as sent. Closed: empty.
  std::string_view text;
  // Received: what Motion made of the line; for an accepted pose also its motion time.
  LineFate fate = LineFate::Query;
  std::int32_t motionMs = 0;
  // Replied: sent while the robot moves (lower-case letters).
  bool busy = false;
  // Overflow: a burst of this many bytes piled up between two reads and was thrown away whole.
  std::int64_t bytes = 0;
  // OpenFailed: `text` is the port's name, this why it did not open. Malformed (after the reply to
  // an accepted pose line that does not look like one, see robot/pose_line_check.h): `text` names
  // what is wrong for the transcript, this says it for the monitor.
  std::string_view reason = {};
};

class ComLink {
 public:
  using MotionFn = std::function<std::string(std::string& line, std::int16_t mode)>;
  // Shows the end-of-link button and hides the port list while the link is open, and back.
  using LinkShownFn = std::function<void(bool open)>;

  static constexpr std::uint32_t kLineGapMs = 80;

  ComLink(ToolkitServices& toolkit, RobotCom2& com, MotionFn motion, LinkShownFn shown);

  // Received text that does not yet end in a line feed; survives the end and start of a link.
  std::string RecvBuf;
  // The clock just after the last answered line.
  std::uint32_t LastLineTime = 0;
  bool PumpBusy = false;

  // Reads the port (at most once per 80 ms after the last answered line) and answers every
  // complete line. Returns at once when called inside itself.
  void ComPump();

  // The drawing code's call: it comes some 20,000 times a frame, so only every
  // kDrawCallsPerPump-th goes on to ComPump (each reads the clock). The calls come a few
  // nanoseconds apart, so the pump's timing does not change.
  void ComPumpFromDrawing() {
    if (++drawCalls_ < kDrawCallsPerPump) return;
    drawCalls_ = 0;
    ComPump();
  }
  static constexpr int kDrawCallsPerPump = 32;

  // Answers lines as they come until the clock reaches `untilMs`, sleeping on the port in between
  // and delivering no window events: the wait of a frame for its display slot. While the read
  // gate is closed, or no port is open, it sleeps until the gate opens or the time is up.
  void ServeUntil(std::uint32_t untilMs);

  // A port chosen in the list ("COM3"): opens it and runs the link until it ends.
  void Com_Click(std::string_view comText);
  // Ends the link.
  void ComBtn_Click();

  // A port named on the command line ("COM3", "/dev/ttyUSB0", "pty", "tcp:5000"): opens it as a
  // choice in the list would, without running the link loop yet. False when it cannot be opened
  // (RobotCom2 keeps the reason); nothing changes then.
  bool OpenLink(std::string_view endpoint);
  // The link loop of an open port: answers lines until the link ends or the window closes.
  void RunLink();
  // Ends the link without touching the panel (also before another port is opened).
  void EndLink();

  // While it says so, the user has taken the robot over: the Motion handed to the link refuses
  // every line as while a motion runs, and the listeners are told the lines so.
  std::function<bool()> refusing;

  // Whether Com_Click is inside its link loop.
  bool LinkLoopRunning() const { return inLoop_; }

  // Listeners see every event of the link, in order, as it happens: inside the pump, and so
  // inside drawing. They must return quickly and must not process events or call back into the
  // link. The id removes the listener again.
  using Listener = std::function<void(const LinkEvent&)>;
  int AddListener(Listener listener);
  void RemoveListener(int id);

  // How long the link loop may sleep before the pump must look again: until the read gate opens
  // when it is closed, otherwise until a port or window event wakes it (bounded).
  std::uint32_t IdleWaitMs();

 private:
  ToolkitServices& toolkit_;
  RobotCom2& com_;
  MotionFn motion_;
  LinkShownFn shown_;
  // Motion's answer to one complete line, sent back; listeners see both.
  void AnswerLine(std::string& line);
  void Notify(const LinkEvent& event);
  void NotifyOpened(std::string_view name);
  void NotifyClosed();
  void NotifyOverflow(std::int64_t bytes);
  // Why the port did not open goes to the listeners, since no box says it.
  void NotifyOpenFailed(std::string_view name);

  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 0;
  std::uint32_t lastEmptyPoll_ = 0;
  bool pollWasEmpty_ = false;
  bool inLoop_ = false;
  int drawCalls_ = 0;
};

}  // namespace marlu
