// SPDX-License-Identifier: GPL-3.0-or-later
#include "physics/physics_check.h"

#include <mujoco/mujoco.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "analysis/motion_check.h"
#include "analysis/support_polygon.h"
#include "motions/motion_player.h"
#include "motions/player_walk.h"
#include "robot/motion_control.h"

namespace marlu {
namespace {

// A box other than the feet lying on the floor this long has come to rest there: a fall, not a
// hand brushing the floor.
constexpr double kRestMs = 300;
// A servo pushing within this share of its stall torque counts as held at stall.
constexpr double kStallShare = 0.999;
// The centre of pressure closer than this to the support's edge: the robot turns about that edge.
constexpr double kEdgeMm = 1;
// Time on the edge shorter than this in a row is a step's touch-down, not worth a finding.
constexpr double kEdgeReportMs = 50;
// A box flat on the floor touches it at its face's corners; on an edge at two.
constexpr int kFlatPoints = 3;
// After the last row the pose is held this long: a motion that ends abruptly may fall afterwards.
constexpr double kHoldAfterMs = 1000;

// The tilt of a body's up direction from the vertical, and which way its top goes.
double Tilt(const mjData* d, int body, Lean& lean) {
  const double* r = d->xmat + 9 * body;
  const double ux = r[2], uy = r[5], uz = r[8];
  if (std::abs(uy) >= std::abs(ux)) {
    lean = uy > 0 ? Lean::Forward : Lean::Backward;
  } else {
    lean = ux > 0 ? Lean::Left : Lean::Right;
  }
  return std::acos(std::clamp(uz, -1.0, 1.0)) * 180 / std::numbers::pi;
}

}  // namespace

Support CurrentSupport(const PhysicsModel& model, const PhysicsState& state) {
  const mjModel* m = model.Mj();
  const mjData* d = state.Mj();
  Support s;
  std::vector<V2> points;
  double fx = 0, fy = 0, total = 0;
  std::array<bool, kFigureBoxes> touching{};
  for (int i = 0; i < d->ncon; ++i) {
    const mjContact& c = d->contact[i];
    const int other = c.geom1 == model.FloorGeom()   ? c.geom2
                      : c.geom2 == model.FloorGeom() ? c.geom1
                                                     : -1;
    if (other < 0) continue;
    mjtNum f[6];
    mj_contactForce(m, d, i, f);
    const double fn = std::max(0.0, f[0]);
    points.push_back(V2{c.pos[0], c.pos[1]});
    fx += fn * c.pos[0];
    fy += fn * c.pos[1];
    total += fn;
    const int box = model.BoxOfGeom(other);
    if (box >= 0) touching[static_cast<std::size_t>(box)] = true;
  }
  for (int b = 0; b < kFigureBoxes; ++b) {
    if (touching[static_cast<std::size_t>(b)]) s.touching.push_back(b);
  }
  const std::vector<V2> hull = Hull(points);
  const double floor[3] = {0, 0, 0};
  const float floorZ = model.ToFigure(floor).Z;
  for (const V2& p : hull) {
    const double w[3] = {p.x, p.y, 0};
    s.polygon.push_back(model.ToFigure(w));
    s.polygon.back().Z = floorZ;
  }
  if (total > 0) {
    s.pressed = true;
    const V2 c{fx / total, fy / total};
    const double w[3] = {c.x, c.y, 0};
    s.centreOfPressure = model.ToFigure(w);
    s.marginMm = SignedMargin(c, hull) * 1000;
  }
  return s;
}

PhysicsWatch::PhysicsWatch(const PhysicsModel& model)
    : model_(model), dtMs_(model.Mj()->opt.timestep * 1000) {}

void PhysicsWatch::Keep(const PhysicsFinding& f) {
  const int which = f.kind == PhysicsKind::Overload ? f.channel : f.box;
  auto [it, fresh] = kept_.try_emplace({f.row, static_cast<int>(f.kind), which}, f);
  bool worse = fresh;
  if (!fresh) {
    PhysicsFinding& k = it->second;
    switch (f.kind) {
      case PhysicsKind::Fall:
        break;  // the moment it fell stands
      case PhysicsKind::Tip:
        worse = f.angleDeg > k.angleDeg;
        break;
      case PhysicsKind::Slip:
        worse = f.slipMm > k.slipMm;
        break;
      case PhysicsKind::Overload:
      case PhysicsKind::Edge:
        worse = f.durationMs > k.durationMs;
        break;
    }
    if (worse) k = f;
  }
  if (worse) {
    auto same = std::find_if(fresh_.begin(), fresh_.end(), [&](const PhysicsFinding& g) {
      return g.row == f.row && g.kind == f.kind &&
             (f.kind == PhysicsKind::Overload ? g.channel == f.channel : g.box == f.box);
    });
    if (same != fresh_.end()) {
      *same = f;
    } else {
      fresh_.push_back(f);
    }
  }
}

void PhysicsWatch::Observe(const PhysicsState& state, std::int32_t atMs, int row) {
  if (fallen_) return;
  const mjData* d = state.Mj();
  const PhysicsDescription& p = model_.Settings();

  Lean lean = Lean::Forward;
  const double tilt = Tilt(d, model_.WaistBody(), lean);
  maxTilt_ = std::max(maxTilt_, tilt);
  if (tilt > p.tipDeg) {
    Keep({.kind = PhysicsKind::Tip, .atMs = atMs, .row = row, .lean = lean, .angleDeg = tilt});
  }
  Lean torsoLean = Lean::Forward;
  const double torsoTilt = Tilt(d, model_.TorsoBody(), torsoLean);

  // Floor contacts: which boxes touch, at how many points.
  std::array<bool, kFigureBoxes> touching{};
  std::array<int, kFigureBoxes> points{};
  for (int i = 0; i < d->ncon; ++i) {
    const mjContact& c = d->contact[i];
    const int other = c.geom1 == model_.FloorGeom()   ? c.geom2
                      : c.geom2 == model_.FloorGeom() ? c.geom1
                                                      : -1;
    const int box = other < 0 ? -1 : model_.BoxOfGeom(other);
    if (box < 0) continue;
    touching[static_cast<std::size_t>(box)] = true;
    ++points[static_cast<std::size_t>(box)];
  }
  int resting = -1;
  for (int b = 0; b < kFigureBoxes; ++b) {
    const auto i = static_cast<std::size_t>(b);
    if (model_.Posture().IsFoot(b)) {
      // A sole's stance: how far it slides while it stays flat on the floor. A sole rocking on
      // an edge touches at fewer points, and its centre moves without sliding.
      Stance& s = stance_[i];
      const double* x = d->geom_xpos + 3 * model_.BoxGeom(b);
      if (points[i] < kFlatPoints) {
        s.on = false;
      } else if (!s.on) {
        s = Stance{true, x[0], x[1]};
      } else {
        const double mm = std::hypot(x[0] - s.x, x[1] - s.y) * 1000;
        if (mm > p.slipMm) {
          Keep({.kind = PhysicsKind::Slip, .atMs = atMs, .row = row, .box = b, .slipMm = mm});
        }
      }
      continue;
    }
    restingMs_[i] = touching[i] ? restingMs_[i] + dtMs_ : 0;
    if (restingMs_[i] >= kRestMs && resting < 0) resting = b;
  }
  if (torsoTilt > p.fallDeg || resting >= 0) {
    Keep({.kind = PhysicsKind::Fall,
          .atMs = atMs,
          .row = row,
          .lean = torsoLean,
          .angleDeg = torsoTilt,
          .box = torsoTilt > p.fallDeg ? -1 : resting});
    fallen_ = true;
    return;
  }

  // Servos held at their stall torque.
  for (int n = 1; n <= kChannels; ++n) {
    const int a = model_.Actuator(n);
    if (a < 0) continue;
    const auto i = static_cast<std::size_t>(n);
    if (std::abs(d->actuator_force[a]) >= kStallShare * p.stallTorqueNm) {
      if (stallMs_[i] == 0) {
        stallRow_[i] = row;
        stallAt_[i] = atMs;
      }
      stallMs_[i] += dtMs_;
      if (stallMs_[i] > p.overloadMs) {
        Keep({.kind = PhysicsKind::Overload,
              .atMs = stallAt_[i],
              .row = stallRow_[i],
              .channel = n,
              .durationMs = static_cast<std::int32_t>(std::lround(stallMs_[i]))});
      }
    } else {
      stallMs_[i] = 0;
    }
  }

  // The centre of pressure on the support's edge: the robot turns about that edge.
  const Support support = CurrentSupport(model_, state);
  if (support.pressed && support.marginMm < kEdgeMm) {
    double& ms = edgeMs_[row];
    ms += dtMs_;
    if (ms >= kEdgeReportMs) {
      Keep({.kind = PhysicsKind::Edge,
            .atMs = atMs,
            .row = row,
            .durationMs = static_cast<std::int32_t>(std::lround(ms))});
    }
  }
}

std::vector<PhysicsFinding> PhysicsWatch::Findings() const {
  std::vector<PhysicsFinding> out;
  for (const auto& [key, f] : kept_) out.push_back(f);
  return out;
}

std::vector<PhysicsFinding> PhysicsWatch::TakeNew() {
  std::vector<PhysicsFinding> out;
  out.swap(fresh_);
  return out;
}

PhysicsFileCheck CheckMotionPhysics(const PhysicsModel& model, const ChannelTable& table,
                                    const MotionTable& motions, int repeats,
                                    const ChannelPositions* start) {
  PhysicsFileCheck result;
  PhysicsState state(model);
  ChannelPositions positions{};
  for (int n = 1; n <= kChannels; ++n) {
    positions[n] = static_cast<std::int16_t>(table.NeutralPos[n] & 0xFF);
  }
  if (start) positions = *start;
  SettleOnFloor(model, state, positions);
  PhysicsWatch watch(model);
  const double dtMs = model.Mj()->opt.timestep * 1000;
  // The simulated time from the start of the playback, in steps, and each row's end in ms.
  std::int64_t steps = 0;
  std::int64_t rowStartMs = 0;
  auto msNow = [&] { return static_cast<double>(steps) * dtMs; };

  // Plays to `endMs` with the positions of `at(elapsed)` each step.
  auto playUntil = [&](std::int64_t endMs, int row, auto&& at) {
    std::int32_t lastElapsed = -1;
    ChannelPositions commanded = positions;
    while (msNow() < static_cast<double>(endMs) && !watch.Fallen()) {
      const auto elapsed = static_cast<std::int32_t>(msNow() - static_cast<double>(rowStartMs));
      if (elapsed != lastElapsed) {
        commanded = at(elapsed);
        lastElapsed = elapsed;
      }
      StepPhysics(model, state, commanded);
      ++steps;
      watch.Observe(state, static_cast<std::int32_t>(std::min<double>(msNow(), INT32_MAX)), row);
    }
  };

  int row = 0;
  bool stopFlag = false;
  int previous = -1;
  int lastRow = 0;
  std::set<std::tuple<int, int, bool, int>> seen;
  WalkPlayerPath(motions, row, repeats, stopFlag, [&](int r) {
    // A state met before repeats from here on: a loop without an exit ends the check.
    if (!seen.emplace(r, repeats, stopFlag, previous).second) return false;
    const std::string& pose = motions[static_cast<std::size_t>(r)].pose;
    lastRow = r;
    previous = r;
    if (!PoseMoves(pose)) return true;
    const std::string line = ConvMotionLine(table, pose);
    const std::int32_t motionMs = std::max<std::int32_t>(PlayedMotionMs(pose), 1);
    const ChannelPositions start = positions;
    const ChannelPositions target = TargetsOf(line);
    playUntil(rowStartMs + motionMs, r, [&](std::int32_t elapsed) {
      return PositionsAt(start, target, motionMs, std::min(elapsed, motionMs));
    });
    positions = target;
    rowStartMs += motionMs;
    return !watch.Fallen();
  });
  result.durationMs = rowStartMs;
  playUntil(rowStartMs + static_cast<std::int64_t>(kHoldAfterMs), lastRow,
            [&](std::int32_t) { return positions; });
  result.steps = steps;
  result.maxTiltDeg = watch.MaxTiltDeg();
  result.fell = watch.Fallen();
  result.findings = watch.Findings();
  return result;
}

}  // namespace marlu
