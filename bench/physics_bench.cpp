// SPDX-License-Identifier: GPL-3.0-or-later
// What the physics costs: one step of the bare MuJoCo model against one step as the check makes
// it (servo targets, then the verdicts and the contacts' centre of pressure), and the check of a
// motion file of 200 rows of motion time FF (816 s of motion) as `sim-marlu --check --physics`
// plays it. The goals: a checked step at most 1.2 times a bare one; the file in under 28 s.
#include <benchmark/benchmark.h>
#include <mujoco/mujoco.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "physics/physics_check.h"
#include "physics/physics_model.h"

namespace marlu {
namespace {

ChannelPositions Home() {
  ChannelPositions p{};
  for (int n = 1; n <= kChannels; ++n) p[n] = 128;
  return p;
}

// The arms swinging slowly, the legs still: the robot stays on its feet with contacts at both
// soles, as most of a real motion does.
ChannelPositions Swing(std::int64_t step) {
  ChannelPositions p = Home();
  const double phase = static_cast<double>(step) * 0.002;
  for (int n : {7, 8, 17, 18}) {
    p[n] = static_cast<std::int16_t>(128 + 30 * std::sin(phase + n));
  }
  return p;
}

std::unique_ptr<PhysicsModel> Model() {
  std::string error;
  auto model = PhysicsModel::Make(PostureModel(RobotDescription{}, Home()), error);
  if (!model) std::fprintf(stderr, "%s\n", error.c_str());
  return model;
}

// mj_step alone, with the controls set as the servos would set them.
void BM_BareMjStep(benchmark::State& state) {
  const auto model = Model();
  PhysicsState physics(*model);
  SettleOnFloor(*model, physics, Home());
  const mjModel* m = model->Mj();
  mjData* d = physics.Mj();
  std::int64_t k = 0;
  for (auto _ : state) {
    const ChannelPositions p = Swing(k++);
    for (int n : {7, 8, 17, 18}) {
      d->ctrl[model->Actuator(n)] = JointRadians(n, p[n], 128);
    }
    mj_step(m, d);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareMjStep);

// The same steps as the check makes them: servo targets rate-limited, then every verdict.
void BM_CheckedStep(benchmark::State& state) {
  const auto model = Model();
  PhysicsState physics(*model);
  SettleOnFloor(*model, physics, Home());
  PhysicsWatch watch(*model);
  std::int64_t k = 0;
  for (auto _ : state) {
    StepPhysics(*model, physics, Swing(k));
    watch.Observe(physics, static_cast<std::int32_t>(k), 0);
    ++k;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckedStep);

// 200 rows of motion time FF: 816 s of the arms swinging between two poses.
void BM_CheckFile200RowsFF(benchmark::State& state) {
  const auto model = Model();
  ChannelTable table;
  table.NeutralPos = Home();
  MotionTable motions{};
  for (int r = 0; r < 200; ++r) {
    std::string pose = "@FF";
    for (int n = 1; n <= kChannels; ++n) {
      int v = 128;
      if (n == 7 || n == 17) v = r % 2 ? 100 : 156;
      char field[4];
      std::snprintf(field, sizeof field, "%c%02X", 64 + n, v);
      pose += field;
    }
    motions[static_cast<std::size_t>(r)] = MotionRow{pose, static_cast<std::int16_t>(r < 199), 0};
  }
  for (auto _ : state) {
    PhysicsFileCheck c = CheckMotionPhysics(*model, table, motions, 1);
    state.counters["motion_s"] = static_cast<double>(c.durationMs) / 1000;
    state.counters["fell"] = c.fell;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_CheckFile200RowsFF)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace marlu

BENCHMARK_MAIN();
