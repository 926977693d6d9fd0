// SPDX-License-Identifier: GPL-3.0-or-later
// What the posture checks cost: one frame's whole analysis (the figure's boxes placed, the floor,
// balance, support and every pair of boxes) in a mid-stride pose, its parts alone, and the check
// of a motion file of 200 rows of motion time FF (about 14 minutes of motion) at 60 frames a
// second, as `sim-marlu --check` plays it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "analysis/motion_check.h"
#include "analysis/posture.h"
#include "motions/motion_file.h"

namespace marlu {
namespace {

ChannelPositions Home() {
  ChannelPositions p{};
  for (int n = 1; n <= kChannels; ++n) p[n] = 128;
  return p;
}

// Most joints turned a little, a few standing straight.
ChannelPositions MidStride() {
  ChannelPositions p = Home();
  for (int n = 1; n <= kChannels; ++n) {
    p[n] = static_cast<std::int16_t>(n % 5 == 0 ? 128 : 128 + 35 * std::sin(n * 1.7));
  }
  return p;
}

void BM_FrameAnalysis(benchmark::State& state) {
  const PostureModel model(RobotDescription{}, Home());
  const ChannelPositions pose = MidStride();
  for (auto _ : state) {
    FrameAnalysis a = AnalyseFrame(model, PlaceFigure(model.Neutral(), pose));
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_FrameAnalysis);

void BM_PlaceFigure(benchmark::State& state) {
  const ChannelPositions home = Home();
  const ChannelPositions pose = MidStride();
  for (auto _ : state) {
    FigureBoxes b = PlaceFigure(home, pose);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_PlaceFigure);

void BM_Balance(benchmark::State& state) {
  const PostureModel model(RobotDescription{}, Home());
  const FigureBoxes boxes = PlaceFigure(model.Neutral(), MidStride());
  for (auto _ : state) {
    Balance b = AnalyseBalance(model, boxes);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_Balance);

void BM_Collisions(benchmark::State& state) {
  const PostureModel model(RobotDescription{}, Home());
  const FigureBoxes boxes = PlaceFigure(model.Neutral(), MidStride());
  std::vector<BoxCollision> found;
  for (auto _ : state) {
    found.clear();
    model.Collisions().Find(boxes, model.CheckedPairs(), 2, found);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_Collisions);

// 200 rows of motion time FF that swing the arms and bend the knees back and forth.
void BM_Check200Rows(benchmark::State& state) {
  std::string text;
  for (int r = 0; r < 200; ++r) {
    text += "@FF";
    for (int n = 1; n <= kChannels; ++n) {
      const int v = 128 + ((r % 2 == 0) ? 1 : -1) * ((n % 4 == 0) ? 30 : 12);
      const char* hex = "0123456789ABCDEF";
      text += static_cast<char>('A' + n - 1);
      text += hex[v / 16];
      text += hex[v % 16];
    }
    text += r == 199 ? ",+00!00\r\n" : ",+01!00\r\n";
  }
  const MotionTable motions = ReadMotionTable(text);
  ChannelTable table;
  table.NeutralPos = Home();
  const PostureModel model(RobotDescription{}, table.NeutralPos);
  std::int64_t frames = 0;
  for (auto _ : state) {
    FileCheck check = CheckMotionTable(model, table, motions, 1, 60);
    frames = check.frames;
    benchmark::DoNotOptimize(check);
  }
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_Check200Rows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace marlu

BENCHMARK_MAIN();
