// SPDX-License-Identifier: GPL-3.0-or-later
// What one redraw costs: a frame of the robot's 22 boxes built, sorted and painted into the
// window's picture (BM_Frame), against painting the same 264 triangles with a bare QPainter
// (BM_PaintBaseline), and the program's own redraw of the neutral figure (BM_DrawObj), also with
// the posture overlay on (BM_DrawObjPostureOverlay). The engine runs unpaced here, as it does until
// a window sets the display's frame interval: these are a frame's own costs, without its wait for
// the display. Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analysis/posture_overlay.h"
#include "common/toolkit.h"
#include "endpoints/qt_serial_device.h"
#include "link/com_link.h"
#include "platform/qt_surface.h"
#include "platform/qt_toolkit.h"
#include "render/sys3d.h"
#include "render/view_controls.h"
#include "robot/kestan_m.h"
#include "robot/motion_control.h"

namespace marlu {
namespace {

class NullToolkit : public ToolkitServices {
 public:
  void ProcessEvents() override {}
  void WaitForEvents(std::uint32_t) override {}
  std::uint32_t NowMs() override { return 0; }
  void SleepMs(std::uint32_t) override {}
  void ShowMessage(std::string_view) override {}
  void EndProgram() override {}
  bool RunTimerEnabled() const override { return false; }
  void SetRunTimerEnabled(bool) override {}
  bool ShutdownRequested() const override { return false; }
};

// A pose in mid-stride: most joints turned a little, a few standing straight.
void MidStride(KestanM& robot) {
  for (int n = 1; n <= 24; ++n) {
    robot.table.NeutralPos[n] = 128;
    robot.table.CurrentPos[n] =
        static_cast<std::int16_t>(n % 5 == 0 ? 128 : 128 + 35 * std::sin(n * 1.7));
  }
}

// The start-up view of the program in its first window.
void StartUp(Sys3D& sys) {
  StartEngine(sys);
  sys.CenterX = 365;
  sys.CenterY = 302;
}

void BM_Frame(benchmark::State& state) {
  NullToolkit toolkit;
  QtSurface surface;
  Sys3D sys(toolkit, surface);
  long pumps = 0;
  sys.SetPump([&pumps] { ++pumps; });
  StartUp(sys);
  KestanM robot;
  MidStride(robot);
  for (auto _ : state) {
    sys.BeginScene();
    robot.BuildRobot(sys, 0, 0, 200);
    sys.DrawScene();
    benchmark::DoNotOptimize(surface.Image().constBits());
  }
  state.counters["triangles"] = sys.PolyCount;
  state.counters["pumps/frame"] =
      benchmark::Counter(static_cast<double>(pumps) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

// The program's own redraw at the start-up view, with the window's clock and the pump hook as the
// program sets it when no link is open; the figure stands neutral.
struct ProgramRedraw {
  QtToolkit toolkit;
  QtSurface surface;
  Sys3D sys{toolkit, surface};
  KestanM robot;
  MotionControl motion{toolkit, sys, robot};
  RobotCom2 com{std::make_unique<QtSerialDevice>(".")};
  ComLink link{toolkit, com, [this](std::string& l, std::int16_t m) { return motion.Motion(l, m); },
               nullptr};

  ProgramRedraw() {
    sys.SetPump([this] { link.ComPumpFromDrawing(); });
    StartUp(sys);
    for (int n = 1; n <= 24; ++n) robot.table.NeutralPos[n] = robot.table.CurrentPos[n] = 128;
  }

  void Run(benchmark::State& state) {
    for (auto _ : state) {
      motion.DrawObj();
      benchmark::DoNotOptimize(surface.Image().constBits());
    }
    state.counters["triangles"] = sys.PolyCount;
  }
};

void BM_DrawObj(benchmark::State& state) { ProgramRedraw().Run(state); }
BENCHMARK(BM_DrawObj)->Unit(benchmark::kMicrosecond);

// The same redraw with 姿勢チェック on (argument 1): the frame's posture checked (balance, support,
// collisions) and drawn into it, on a pose whose +x arm cuts into the waist; with argument 0 the
// same pose without it, so that the difference is the overlay's cost.
void BM_DrawObjPostureOverlay(benchmark::State& state) {
  ProgramRedraw redraw;
  const PostureModel model(RobotDescription{}, redraw.robot.table.NeutralPos);
  redraw.robot.table.CurrentPos[7] = 0xD8;
  PostureOverlay overlay;
  overlay.SetModel(&model);
  redraw.motion.overlay = state.range(0) != 0 ? &overlay : nullptr;
  redraw.Run(state);
  state.counters["collisions"] = static_cast<double>(overlay.LastFrame().collisions.size());
}
BENCHMARK(BM_DrawObjPostureOverlay)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

struct Painted {
  std::array<QPoint, 3> pt;
  QColor color;
};

// The frame's triangles in painting order, as pixels and Qt colours.
std::vector<Painted> FrameTriangles() {
  NullToolkit toolkit;
  QtSurface surface;
  Sys3D sys(toolkit, surface);
  StartUp(sys);
  KestanM robot;
  MidStride(robot);
  sys.BeginScene();
  robot.BuildRobot(sys, 0, 0, 200);
  sys.DrawScene();
  std::vector<Painted> out;
  for (int j = 0; j < sys.PolyCount; ++j) {
    const PolyEntry& e = sys.PolyList[sys.PolyOrder[j]];
    Painted p;
    for (int i = 0; i < 3; ++i) p.pt[i] = QPoint(e.Pt[i].X, e.Pt[i].Y);
    p.color = QColor(qRgb(e.Color & 0xFF, (e.Color >> 8) & 0xFF, (e.Color >> 16) & 0xFF));
    out.push_back(p);
  }
  return out;
}

void BM_PaintBaseline(benchmark::State& state) {
  const std::vector<Painted> tris = FrameTriangles();
  QImage image(QtSurface::kDefaultWidth, QtSurface::kDefaultHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::black);
    for (const Painted& t : tris) {
      painter.setPen(QPen(t.color, 1));
      painter.setBrush(t.color);
      painter.drawPolygon(t.pt.data(), 3);
    }
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["triangles"] = static_cast<double>(tris.size());
}
BENCHMARK(BM_PaintBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace marlu

int main(int argc, char** argv) {
  // Painting polygons needs no window system, but keep Qt away from any display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
