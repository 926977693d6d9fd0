// SPDX-License-Identifier: GPL-3.0-or-later
// Pose lines as the serial link may bring them: any bytes, cut at line feeds into up to four
// lines, each handed to Motion (mode 0 and a tick of RunTimer, or mode 1) and run to its end on a
// fake clock that every redraw advances. Inside every frame a further line arrives, as the receive
// pump would bring it, and must be refused. Every reply, every frame and the final pose are
// checked against the line.

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/support/fake_toolkit.h"
#include "../tests/support/recording_surface.h"
#include "fuzz_check.h"
#include "render/sys3d.h"
#include "robot/kestan_m.h"
#include "robot/motion_control.h"

namespace {

using marlu::kChannels;
using marlu::fuzz::HexField;
using marlu::fuzz::WrittenHex2;
using Positions = std::array<std::int16_t, kChannels + 1>;

constexpr std::size_t kMaxLines = 4;
// Redraw durations on the fake clock, one per line; never 0, so every motion ends. Each also grows
// with the motion time, which keeps a motion to a few dozen frames: a frame sorts some 260
// triangles by neighbour exchanges and is by far the dearest part of a run. The last one is longer
// than any motion and than the 16-bit elapsed time.
constexpr std::uint32_t kFrameMs[kMaxLines] = {16, 9, 40, 70000};
// The clock starts just before it wraps, so the redraw durations are measured across the wrap.
constexpr std::uint32_t kClockStart = 0xFFFFF000u;

void CheckReply(const std::string& reply, bool busy, const Positions& pos) {
  FUZZ_CHECK(reply.size() == 81);
  FUZZ_CHECK(reply.compare(72, 9, "#808080\r\n") == 0);
  for (int n = 1; n <= kChannels; ++n) {
    std::size_t at = static_cast<std::size_t>(3 * (n - 1));
    FUZZ_CHECK(reply[at] == (busy ? 'a' : 'A') + n - 1);
    FUZZ_CHECK(WrittenHex2(reply, at + 1, false) == (pos[n] & 0xFF));
  }
}

struct Rig {
  marlu::testing::FakeToolkit toolkit;
  marlu::testing::RecordingSurface surface;
  marlu::Sys3D sys{toolkit, surface};
  marlu::KestanM robot;
  marlu::MotionControl mc{toolkit, sys, robot};

  // The motion under way, as we expect it to unfold.
  std::uint32_t frameMs = 16;
  std::int32_t motionMs = 1;
  std::int32_t elapsed = 0;
  Positions start{};
  Positions target{};
  int frames = 0;
  std::string intruder;

  Positions Current() const { return robot.table.CurrentPos; }

  // Runs inside DrawObj, between the frame loop's computation and LastDrawMs being updated.
  void OnFrame() {
    toolkit.now += frameMs;
    ++frames;
    FUZZ_CHECK(toolkit.runTimer);
    elapsed = std::min(elapsed + mc.LastDrawMs, motionMs);
    for (int n = 1; n <= kChannels; ++n) {
      double step = static_cast<double>(target[n] - start[n]) / motionMs;
      double expected = std::nearbyint(step * elapsed + start[n]);
      FUZZ_CHECK(robot.table.CurrentPos[n] == static_cast<std::int16_t>(expected));
    }
    // A line arriving mid-motion is answered from the positions of this frame, and lost.
    std::string poseBefore = mc.PoseLine;
    std::string line = intruder;
    std::string reply = mc.Motion(line, 0);
    CheckReply(reply, true, Current());
    FUZZ_CHECK(mc.PoseLine == poseBefore);
    FUZZ_CHECK(line == intruder);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in = marlu::fuzz::AsText(data, size);
  std::vector<std::string> lines;
  while (lines.size() < kMaxLines) {
    std::size_t lf = in.find('\n');
    lines.emplace_back(in.substr(0, lf));
    if (lf == std::string_view::npos) break;
    in.remove_prefix(lf + 1);
  }

  auto rig = std::make_unique<Rig>();
  rig->sys.Init3D();
  rig->toolkit.now = kClockStart;
  rig->toolkit.onTick = [r = rig.get()] { r->mc.RunTimer_Timer(); };
  rig->surface.onRefresh = [r = rig.get()] { r->OnFrame(); };
  for (int n = 1; n <= kChannels; ++n) {
    rig->robot.table.NeutralPos[n] = rig->robot.table.CurrentPos[n] = 128;
  }

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    FUZZ_CHECK(!rig->toolkit.runTimer);
    Positions before = rig->Current();
    std::string poseBefore = rig->mc.PoseLine;
    bool accept = line.size() > 3;

    // What the motion will be, read from the line by our own rules.
    std::string padded = line;
    if (padded.size() < marlu::kPoseLineLength) padded.resize(marlu::kPoseLineLength, ' ');
    rig->motionMs = std::max(HexField(padded, 1) * 16, 1);
    rig->frameMs = kFrameMs[i] + static_cast<std::uint32_t>(rig->motionMs) / 64;
    rig->elapsed = 0;
    rig->start = before;
    for (int n = 1; n <= kChannels; ++n) {
      rig->target[n] =
          static_cast<std::int16_t>(HexField(padded, static_cast<std::size_t>(3 * n + 1)));
    }
    rig->frames = 0;
    rig->intruder = lines[(i + 1) % lines.size()] + "@00";
    std::int32_t lastDraw = rig->mc.LastDrawMs;

    std::string arg = line;
    std::int16_t mode = i % 2 == 0 ? 0 : 1;
    std::string reply = rig->mc.Motion(arg, mode);
    if (mode == 0) {
      // Accepted or not, the reply comes at once and shows the positions from before.
      CheckReply(reply, accept, before);
      FUZZ_CHECK(rig->toolkit.runTimer == accept);
      FUZZ_CHECK(rig->frames == 0);
      rig->toolkit.ProcessEvents();  // the tick runs the whole motion
    } else {
      CheckReply(reply, false, rig->Current());
    }
    FUZZ_CHECK(!rig->toolkit.runTimer);

    if (accept) {
      FUZZ_CHECK(arg == (line.size() < padded.size() ? padded : line));
      FUZZ_CHECK(rig->mc.PoseLine == arg);
      for (int n = 1; n <= kChannels; ++n) {
        FUZZ_CHECK(rig->robot.table.CurrentPos[n] == rig->target[n]);
        FUZZ_CHECK(rig->robot.table.TargetPos[n] == rig->target[n]);
      }
      // Frames until the accumulated redraw time reaches the motion time; the first counts the
      // redraw before the motion.
      int expectedFrames = 0;
      for (std::int32_t e = 0, d = lastDraw;; d = static_cast<std::int32_t>(rig->frameMs)) {
        e = std::min(e + d, rig->motionMs);
        ++expectedFrames;
        if (e == rig->motionMs) break;
      }
      FUZZ_CHECK(rig->frames == expectedFrames);
      FUZZ_CHECK(rig->elapsed == rig->motionMs);
    } else {
      FUZZ_CHECK(arg == line);
      FUZZ_CHECK(rig->mc.PoseLine == poseBefore);
      FUZZ_CHECK(rig->Current() == before);
      FUZZ_CHECK(rig->frames == 0);
    }
    CheckReply(rig->mc.StatusReply(), false, rig->Current());
  }
  return 0;
}
