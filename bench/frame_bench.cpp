// What one redraw costs: a frame of the robot's 22 boxes built, sorted and painted into the
// window's picture (BM_Frame), against painting the same 264 triangles with a bare QPainter
// (BM_PaintBaseline). Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/toolkit.h"
#include "render/sys3d.h"
#include "shell/qt_surface.h"

namespace marlu {
namespace {

class NullToolkit : public ToolkitServices {
 public:
  void ProcessEvents() override {}
  void WaitForEvents(std::uint32_t) override {}
  std::uint32_t NowMs() override { return 0; }
  void ShowMessage(std::string_view) override {}
  void EndProgram() override {}
  bool RunTimerEnabled() const override { return false; }
  void SetRunTimerEnabled(bool) override {}
  bool ShutdownRequested() const override { return false; }
};

// A pose in mid-stride: joint angles in degrees for channels 1 to 24, a few standing straight.
std::array<float, 25> Pose() {
  std::array<float, 25> a{};
  for (int n = 1; n <= 24; ++n) a[n] = n % 5 == 0 ? 0.0f : 25.0f * std::sin(n * 1.7f);
  return a;
}

// The figure as a chain of limbs, each joint's turn in front of its parent's.
class Figure {
 public:
  explicit Figure(Sys3D& sys) : sys_(sys), angle_(Pose()) {}

  void Build(float x, float y, float z) {
    sys_.SetColor(255, 255, 100);
    Root(x, y, z, 0, 0);
    sys_.AddBox(-160, 80, 0, 160, -80, -130);
    Root(x + 100, y, z - 230, 'Z', 1);
    sys_.AddBox(-55, 75, 90, 95, -75, -40);
    Joint(-50, 0, 50, 'Y', 2);
    sys_.AddBox(0, 80, -180, 160, -80, -250);
    Joint(-5, 0, -190, 'Y', 3);
    Joint(-5, 0, -250, 'Y', 4);
    sys_.AddBox(0, 80, 120, 160, -80, -40);
    Joint(70, 85, 60, 'Z', 5);
    sys_.AddBox(-35, 80, -40, 35, 0, -200);
    Joint(0, 80, -170, 'X', 6);
    sys_.AddBox(-80, 80, -5, 160, -300, -30);
    Root(x - 100, y, z - 230, 'Z', 11);
    sys_.AddBox(55, -75, 90, -95, 75, -40);
    Joint(50, 0, 50, 'Y', 12);
    sys_.AddBox(0, -80, -180, -160, 80, -250);
    Joint(5, 0, -190, 'Y', 13);
    Joint(-5, 0, -250, 'Y', 14);
    sys_.AddBox(0, -80, 120, -160, 80, -40);
    Joint(-70, 85, 60, 'Z', 15);
    sys_.AddBox(35, 0, -40, -35, 80, -200);
    Joint(0, 80, -170, 'X', 16);
    sys_.AddBox(80, -300, -5, -160, 80, -30);
    Root(x, y, z - 40, 'Y', 21);
    sys_.AddBox(-165, 85, 130, 165, -85, 50);
    Joint(0, 0, 140, 'X', 22);
    sys_.AddBox(-180, 85, 40, 180, -85, 0);
    sys_.SetColor(100, 100, 255);
    sys_.AddBox(-35, 85, 120, 35, -85, 40);
    sys_.SetColor(255, 255, 100);
    Joint(220, 0, 10, 'Z', 7);
    sys_.AddBox(-30, 65, 40, 110, -65, -100);
    Joint(-35, 0, -50, 'Y', 8);
    sys_.AddBox(0, 65, -90, 150, -65, -210);
    Joint(80, 0, -220, 'X', 9);
    sys_.AddBox(-65, 65, 0, 65, -65, -77);
    Joint(-10, 0, -30, 'Z', 10);
    sys_.AddBox(20, 70, -60, 60, -70, -280);
    Root(x, y, z - 40, 'Y', 21);
    Joint(0, 0, 140, 'X', 22);
    Joint(-220, 0, 10, 'Z', 17);
    sys_.AddBox(30, -65, 40, -110, 65, -100);
    Joint(35, 0, -50, 'Y', 18);
    sys_.AddBox(0, -65, -90, -150, 65, -210);
    Joint(-80, 0, -220, 'X', 19);
    sys_.AddBox(65, -65, 0, -65, 65, -77);
    Joint(10, 0, -30, 'Z', 20);
    sys_.AddBox(-20, -70, -60, -60, 70, -280);
  }

 private:
  std::string Part(char letter, int channel) const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%.7g", letter, static_cast<double>(angle_[channel]));
    return buf;
  }
  void Root(float x, float y, float z, char letter, int channel) {
    chain_ = letter ? Part(letter, channel) : std::string();
    sys_.SetPlacement(x, y, z, chain_);
  }
  void Joint(float ox, float oy, float oz, char letter, int channel) {
    const Point3D p = sys_.PlacePoint({ox, oy, oz});
    chain_ = Part(letter, channel) + ":" + chain_;
    sys_.SetPlacement(p.X, p.Y, p.Z, chain_);
  }

  Sys3D& sys_;
  std::array<float, 25> angle_;
  std::string chain_;
};

// The start-up view of the program in its first window.
void StartUp(Sys3D& sys) {
  sys.LightDir = {-5, -1, 5};
  sys.Init3D();
  sys.ViewDistance = 10000;
  sys.Zoom = 0.3f;
  sys.Ambient = 0.05f;
  sys.LightFollowsView = true;
  sys.ViewTilt = 270;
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
  Figure figure(sys);
  for (auto _ : state) {
    sys.BeginScene();
    figure.Build(0, 0, 200);
    sys.DrawScene();
    benchmark::DoNotOptimize(surface.Image().constBits());
  }
  state.counters["triangles"] = sys.PolyCount;
  state.counters["pumps/frame"] =
      benchmark::Counter(static_cast<double>(pumps) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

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
  Figure figure(sys);
  sys.BeginScene();
  figure.Build(0, 0, 200);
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
