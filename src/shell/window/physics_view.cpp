// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/window/physics_view.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "robot/kestan_m.h"

#if MARLU_HAVE_PHYSICS
#include <mujoco/mujoco.h>

#include "physics/physics_check.h"
#include "physics/physics_model.h"
#include "physics/physics_text.h"
#endif

namespace marlu {

#if MARLU_HAVE_PHYSICS
namespace {

// Multiplies radians into degrees: pi radians give 180.
constexpr double kDeg = 180 / std::numbers::pi;
// A frame that comes this late (a dialog held the window, the machine stalled) does not make the
// simulation catch up all at once: it goes on from there.
constexpr std::uint32_t kLongestCatchUpMs = 100;

// Appends the shortest text that reads back as the same float; should to_chars fail, nothing is
// appended.
void AppendAngle(std::string& out, double deg) {
  char buf[32];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(deg));
  out.append(buf, ec == std::errc() ? ptr : buf);
}

// Draws the figure through the engine with the waist turned and moved as the simulation has it:
// each placement's translation about the base point and its rotation text with the waist's turns
// after the figure's own.
class WaistPlacedSink final : public FigureSink {
 public:
  // Keeps the rotation pointer, not a copy: its nine values, read row by row, must stay valid
  // while the sink is in use.
  WaistPlacedSink(FigureSink& drawn, Point3D base, Point3D waist, const double* rotation)
      : drawn_(drawn), base_(base), waist_(waist), r_(rotation) {
    // R = Rz(a) Rx(b) Ry(c): the engine's Z turn (about y) first, then Y (about x), then X
    // (about z).
    const double b = std::asin(std::clamp(r_[7], -1.0, 1.0));
    // With R row by row as r0..r8, Rz(a) Rx(b) Ry(c) gives r7 = sin b, r6 = -cos b sin c, r8 = cos
    // b cos c, r1 = -sin a cos b and r4 = cos a cos b, hence these forms. The identity gives
    // Z0:Y0:X0.
    const double c = std::atan2(-r_[6], r_[8]);
    const double a = std::atan2(-r_[1], r_[4]);
    suffix_ = "Z";
    AppendAngle(suffix_, c * kDeg);
    suffix_ += ":Y";
    AppendAngle(suffix_, b * kDeg);
    suffix_ += ":X";
    AppendAngle(suffix_, a * kDeg);
  }
  void SetColor(FigureColor color) override { drawn_.SetColor(color); }
  // Records the placement unmoved for PlacePoint, then turns its offset from the base point by the
  // rotation and adds the waist. Example: identity, base (0,0,0), waist (5,2,1): (10,0,0) is drawn
  // at (15,2,1).
  void SetPlacement(float x, float y, float z, std::string_view rot) override {
    own_.Set(x, y, z, rot);
    const double d[3] = {x - base_.X, y - base_.Y, z - base_.Z};
    const float wx = static_cast<float>(waist_.X + r_[0] * d[0] + r_[1] * d[1] + r_[2] * d[2]);
    const float wy = static_cast<float>(waist_.Y + r_[3] * d[0] + r_[4] * d[1] + r_[5] * d[2]);
    const float wz = static_cast<float>(waist_.Z + r_[6] * d[0] + r_[7] * d[1] + r_[8] * d[2]);
    // The figure's own rotation text comes first, then the waist's; an empty own text gives the
    // suffix alone, with no leading colon.
    text_.assign(rot);
    if (!text_.empty()) text_ += ':';
    text_ += suffix_;
    drawn_.SetPlacement(wx, wy, wz, text_);
  }
  // The figure's own chain works in its own frame; only what is drawn is moved.
  Point3D PlacePoint(Point3D p) override { return own_.Place(p); }
  void AddBox(int index, float x1, float y1, float z1, float x2, float y2, float z2) override {
    drawn_.AddBox(index, x1, y1, z1, x2, y2, z2);
  }

 private:
  FigureSink& drawn_;
  Placement own_;
  Point3D base_;
  Point3D waist_;
  const double* r_;
  std::string suffix_;
  std::string text_;
};

// A segment, drawn as a triangle whose last two corners coincide.
void AddLine(Sys3D& sys, Point3D a, Point3D b) { sys.AddTriangle(a, b, b); }

}  // namespace

struct PhysicsView::Sim {
  std::unique_ptr<PhysicsModel> model;
  std::unique_ptr<PhysicsState> state;
  std::unique_ptr<PhysicsWatch> watch;
  std::uint32_t lastMs = 0;
  // False until the first frame after a model or a stand-up, so that frame starts the clock
  // instead of stepping through the time before it.
  bool started = false;
  // The fraction of a step not yet taken, carried over to the next frame.
  double stepsOwed = 0;
};

PhysicsView::PhysicsView(std::function<std::uint32_t()> nowMs) : nowMs_(std::move(nowMs)) {}
PhysicsView::~PhysicsView() = default;

bool PhysicsView::Available() { return true; }

// The new simulation replaces sim_ only once the model is made, so a refused model leaves the
// previous one running.
bool PhysicsView::SetModel(const PostureModel& posture, std::string& error) {
  auto sim = std::make_unique<Sim>();
  sim->model = PhysicsModel::Make(posture, error);
  if (!sim->model) return false;
  sim->state = std::make_unique<PhysicsState>(*sim->model);
  sim->watch = std::make_unique<PhysicsWatch>(*sim->model);
  sim_ = std::move(sim);
  StandUp(posture.Neutral());
  return true;
}

void PhysicsView::StandUp(const ChannelPositions& positions) {
  if (!sim_) return;
  SettleOnFloor(*sim_->model, *sim_->state, positions);
  // A new watch replaces the old one; with started false, the next frame counts no elapsed time.
  sim_->watch = std::make_unique<PhysicsWatch>(*sim_->model);
  sim_->started = false;
}

void PhysicsView::BuildFigure(Sys3D& sys, KestanM& robot, float x, float y, float z) {
  if (!sim_) {
    robot.BuildRobot(sys, x, y, z);
    return;
  }
  PhysicsModel& model = *sim_->model;
  PhysicsState& state = *sim_->state;
  const std::uint32_t now = nowMs_();
  if (!sim_->started) {
    sim_->started = true;
    sim_->lastMs = now;
  }
  // Unsigned subtraction stays right across the clock's wrap. Example: 17 ms with a 0.005 s
  // timestep owes 3.4 steps, so 3 are taken and 0.4 waits.
  const std::uint32_t elapsed = std::min(now - sim_->lastMs, kLongestCatchUpMs);
  sim_->lastMs = now;
  const double dt = model.Mj()->opt.timestep;
  sim_->stepsOwed += elapsed / 1000.0 / dt;
  while (sim_->stepsOwed >= 1) {
    // Each step drives the servos toward the table's current positions; the watch gets the
    // simulated time in milliseconds and row -1.
    StepPhysics(model, state, robot.table.CurrentPos);
    sim_->watch->Observe(state, static_cast<std::int32_t>(state.TimeS() * 1000), -1);
    sim_->stepsOwed -= 1;
  }

  Sys3DFigureSink drawn(sys);
  BuildShown(drawn, robot, x, y, z);

  if (!showSupport_) return;
  const Support support = CurrentSupport(model, state);
  sys.SetColor(0, 220, 0);
  const std::size_t n = support.polygon.size();
  // The outline closes by wrapping the last point to the first. Fewer than two points draw
  // nothing; two points give one segment, drawn both ways.
  for (std::size_t i = 0; i < n && n >= 2; ++i) {
    AddLine(sys, support.polygon[i], support.polygon[(i + 1) % n]);
  }
  // A cross at the centre of pressure, 80 units across in x and in y.
  if (support.pressed) {
    const Point3D c = support.centreOfPressure;
    sys.SetColor(255, 0, 0);
    AddLine(sys, {c.X - 40, c.Y, c.Z}, {c.X + 40, c.Y, c.Z});
    AddLine(sys, {c.X, c.Y - 40, c.Z}, {c.X, c.Y + 40, c.Z});
  }
}

// Needs a model: sim_ is dereferenced unchecked, so callers test it first.
void PhysicsView::BuildShown(FigureSink& drawn, const KestanM& robot, float x, float y,
                             float z) const {
  const PhysicsModel& model = *sim_->model;
  const PhysicsState& state = *sim_->state;
  // The joints as the simulation has them, in the figure's units of position.
  KestanM shown;
  shown.table = robot.table;
  const ChannelPositions& neutral = model.Posture().Neutral();
  for (int n = 1; n <= kChannels; ++n) {
    const int q = model.JointQpos(n);
    if (q < 0) continue;
    // Joint radians become degrees, then figure units signed per channel, and are added to the
    // neutral position after rounding.
    const double units =
        state.Mj()->qpos[q] * kDeg / KestanM::kDegreesPerUnit * KestanM::AngleSign(n);
    shown.table.CurrentPos[n] =
        static_cast<std::int16_t>(neutral[n] + static_cast<int>(std::lround(units)));
  }
  const int waist = model.WaistBody();
  // xpos holds three values per body and xmat nine, so the waist's entries start at these offsets.
  const Point3D at = model.ToFigure(state.Mj()->xpos + 3 * waist);
  WaistPlacedSink sink(drawn, Point3D{x, y, z}, at, state.Mj()->xmat + 9 * waist);
  shown.BuildRobot(sink, x, y, z);
}

FigureBoxes PhysicsView::DrawnBoxes(const KestanM& robot) const {
  CornerFigureSink corners;
  if (sim_) BuildShown(corners, robot, kFigureBase.X, kFigureBase.Y, kFigureBase.Z);
  return corners.Boxes();
}

FigureBoxes PhysicsView::SimulatedNow() const {
  return sim_ ? SimulatedBoxes(*sim_->model, *sim_->state) : FigureBoxes{};
}

double PhysicsView::WaistTiltDeg() const {
  if (!sim_) return 0;
  // Entry 8 of the row-major matrix is the cosine between the waist's z axis and the world's. A
  // value of 1 gives 0 degrees and 0 gives 90; the clamp guards acos against rounding.
  const double up = sim_->state->Mj()->xmat[9 * sim_->model->WaistBody() + 8];
  return std::acos(std::clamp(up, -1.0, 1.0)) * kDeg;
}

std::vector<std::string> PhysicsView::TakeFindings() {
  std::vector<std::string> out;
  if (!sim_) return out;
  for (const PhysicsFinding& f : sim_->watch->TakeNew()) out.push_back(PhysicsFindingText(f));
  return out;
}

#else

struct PhysicsView::Sim {};
PhysicsView::PhysicsView(std::function<std::uint32_t()> nowMs) : nowMs_(std::move(nowMs)) {}
PhysicsView::~PhysicsView() = default;
bool PhysicsView::Available() { return false; }
// This always fails, so no simulation exists and BuildFigure draws the robot from its table.
bool PhysicsView::SetModel(const PostureModel&, std::string& error) {
  error = "physics is not available in this build (made without MuJoCo)";
  return false;
}
void PhysicsView::StandUp(const ChannelPositions&) {}
void PhysicsView::BuildFigure(Sys3D& sys, KestanM& robot, float x, float y, float z) {
  robot.BuildRobot(sys, x, y, z);
}
double PhysicsView::WaistTiltDeg() const { return 0; }
FigureBoxes PhysicsView::DrawnBoxes(const KestanM&) const { return {}; }
FigureBoxes PhysicsView::SimulatedNow() const { return {}; }
std::vector<std::string> PhysicsView::TakeFindings() { return {}; }

#endif

}  // namespace marlu
