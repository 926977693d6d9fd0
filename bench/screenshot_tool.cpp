// SPDX-License-Identifier: GPL-3.0-or-later
// The README's pictures, made from the real program: the window on the sample DEF.INI with COM3 on
// a pseudo-terminal, a peer thread that plays the controlling program, and the link monitor open.
// Halfway through a slow pose, the window (window.png) and the monitor (monitor.png) are taken.
// Then, with 姿勢チェック on and the view turned to show the floor, a pose that drives the +x upper
// arm into the waist and torso (overlay.png).
//
//   QT_QPA_PLATFORM=offscreen ./screenshot_tool [FOLDER]      (FOLDER defaults to ".")
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "common/numtext.h"
#include "link_harness.h"
#include "robot/channel_table.h"
#include "shell/monitor/link_monitor.h"

namespace marlu::bench {
namespace {

// A step under way: per channel, the servo position (the sample DEF.INI has every channel at
// 0x80 and none reversed).
std::string PoseLine(const char* time, const int (&pos)[kChannels]) {
  std::string line = std::string("@") + time;
  for (int n = 1; n <= kChannels; ++n) {
    line.push_back(ChannelLetter(n));
    AppendHex2(line, pos[n - 1], true);
  }
  return line;
}

constexpr int kStart[kChannels] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x90, 0x80,
                                   0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                   0x70, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
constexpr int kStride[kChannels] = {0x80, 0x60, 0x80, 0x80, 0x80, 0xA0, 0x10, 0x80,
                                    0x80, 0x40, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                    0xB0, 0x80, 0x80, 0xA0, 0x80, 0x80, 0x80, 0x80};
// The channel that goes farthest; the pictures are taken when it has gone half its way.
constexpr int kWatched = 7;

struct Shots {
  bool linked = false;
  bool moving = false;
  QImage window;
  QImage monitor;
  QImage overlay;
};

// The +x arm swung into the waist and torso (channel 7 at 0xD8), the other arm forward.
constexpr int kCollide[kChannels] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xD8, 0x80,
                                     0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                     0x80, 0x50, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

void Peer(LinkedWindow& lw, Shots& shots) {
  shots.linked = lw.StartLink();
  if (!shots.linked) return;
  lw.Ask("\n");
  lw.Ask(PoseLine("10", kStart) + "\r\n");
  lw.WaitIdle();
  SleepMs(100);
  // 3 s of motion; a second line while it runs is refused.
  lw.Ask(PoseLine("C0", kStride) + "\r\n");
  lw.Ask(PoseLine("08", kStart) + "\r\n");
  // Status queries until the watched channel has gone half its way.
  for (int i = 0; i < 100; ++i) {
    SleepMs(300);
    const std::string reply = lw.Ask("\n");
    if (!IsMoving(reply)) break;
    const int at = ReadHexField(reply, 3 * kWatched - 2);
    if (at <= (kStart[kWatched - 1] + kStride[kWatched - 1]) / 2) {
      shots.moving = true;
      break;
    }
  }
  OnGui(&lw.f, [&] {
    lw.f.Monitor()->Refresh();
    shots.window = lw.f.grab().toImage();
    shots.monitor = lw.f.Monitor()->grab().toImage();
  });
  lw.WaitIdle();
  lw.Ask(PoseLine("10", kCollide) + "\r\n");
  lw.WaitIdle();
  OnGui(&lw.f, [&] {
    lw.f.PostureAct->setChecked(true);
    // From above the front and a little to the side, nearer, so the floor shows.
    lw.f.Engine().ViewTilt = 245;
    lw.f.Engine().ViewTurn = 30;
    lw.f.Engine().Zoom = 0.4f;
    lw.f.DrawObj();
    shots.overlay = lw.f.grab().toImage();
  });
  lw.EndLink();
}

}  // namespace
}  // namespace marlu::bench

int main(int argc, char** argv) {
  using namespace marlu::bench;
  PreferOffscreen();
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  LinkedWindow lw;
  if (!lw.Started("screenshot_tool")) return 2;
  lw.f.Monitor_Open();
  // Its full width, which the offscreen platform's small screen would cut.
  lw.f.Monitor()->resize(lw.f.Monitor()->sizeHint());
  Shots shots;
  RunPeer(app, [&] { Peer(lw, shots); });
  if (!shots.linked || !shots.moving) {
    std::fprintf(stderr, "screenshot_tool: %s\n",
                 shots.linked ? "the pose did not get under way" : "COM3 did not open");
    return 2;
  }
  const QDir dir(folder);
  bool ok = QDir().mkpath(folder);
  for (const auto& [image, name] :
       {std::pair{&shots.window, "window.png"}, std::pair{&shots.monitor, "monitor.png"},
        std::pair{&shots.overlay, "overlay.png"}}) {
    const QString path = dir.filePath(QString::fromUtf8(name));
    const bool saved = ok && image->save(path, "PNG");
    std::printf("%s %s (%d x %d)\n", saved ? "wrote" : "could not write", qPrintable(path),
                image->width(), image->height());
    ok = ok && saved;
  }
  return ok ? 0 : 1;
}
