// SPDX-License-Identifier: GPL-3.0-or-later
#include "physics/physics_model.h"

#include <mujoco/mujoco.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "physics/model_figure.h"
#include "robot/kestan_m.h"

namespace marlu {
namespace {

constexpr double kPi = std::numbers::pi;

}  // namespace

// The angle comes from KestanM's single-precision degrees, widened to double only after rounding,
// so the simulated joint turns exactly as far as the drawn one.
double JointRadians(int channel, std::int16_t position, std::int16_t neutral) {
  // The figure turns by the single-precision angle; the same value here.
  return static_cast<double>(KestanM::JointDegrees(channel, position, neutral)) * kPi / 180;
}

// Builds the figure from the posture, writes it as MJCF, and compiles that through MuJoCo; then it
// resolves the named bodies, joints, actuators and box geoms to ids. It returns nullptr with
// `error` set when handing over or loading fails.
std::unique_ptr<PhysicsModel> PhysicsModel::Make(const PostureModel& posture, std::string& error) {
  std::unique_ptr<PhysicsModel> m(new PhysicsModel(posture));
  const ModelFigure b = ModelFigureOf(posture);
  const std::string mjcf = MakeMjcf(posture, b);
  // The tree, scale and floor height are the figure's own, so ToWorld and ToFigure agree with the
  // drawing.
  m->tree_ = b.tree;
  m->metresPerUnit_ = b.s;
  m->floorZ_ = b.floorZ;

  // The text goes to MuJoCo through its in-memory file system: no file is written.
  auto vfs = std::make_unique<mjVFS>();
  mj_defaultVFS(vfs.get());
  const char* name = "sim-marlu.xml";
  const int size = static_cast<int>(mjcf.size());
  // A nonzero return means MuJoCo made no file of this size under this name, so there is nothing
  // to copy the text into.
  if (mj_makeEmptyFileVFS(vfs.get(), name, size) != 0) {
    error = "the model could not be handed to MuJoCo";
    return nullptr;
  }
  std::memcpy(vfs->filedata[mj_findFileVFS(vfs.get(), name)], mjcf.data(), mjcf.size());
  // MuJoCo writes its refusal into this buffer, at most `sizeof message` bytes, which the error
  // below passes on.
  char message[1000] = "";
  m->model_ = mj_loadXML(name, vfs.get(), message, sizeof message);
  // The file system is freed on both outcomes; only the compiled model is kept.
  mj_deleteVFS(vfs.get());
  if (!m->model_) {
    error = std::string("MuJoCo refused the model: ") + message;
    return nullptr;
  }
  const mjModel* mj = m->model_;
  m->waistBody_ = mj_name2id(mj, mjOBJ_BODY, "waist");
  // The torso is the body named for channel 21; mj_name2id gives -1 for any name the MJCF lacks.
  m->torsoBody_ = mj_name2id(mj, mjOBJ_BODY, "ch21");
  m->floorGeom_ = mj_name2id(mj, mjOBJ_GEOM, "floor");
  // -1 marks channels without a hinge; StandUpright and StepPhysics skip those channels.
  m->qpos_.fill(-1);
  m->actuator_.fill(-1);
  for (int n = 1; n <= kChannels; ++n) {
    const std::string id = "ch" + std::to_string(n);
    const int joint = mj_name2id(mj, mjOBJ_JOINT, id.c_str());
    if (joint < 0) continue;
    m->qpos_[n] = mj->jnt_qposadr[joint];
    m->actuator_[n] = mj_name2id(mj, mjOBJ_ACTUATOR, id.c_str());
    // Degrees per second become radians per second: 60 deg/s gives about 1.047 rad/s.
    m->rated_[n] = posture.Description().RatedDegPerS(n) * kPi / 180;
  }
  for (int i = 0; i < kFigureBoxes; ++i) {
    m->geom_[static_cast<std::size_t>(i)] = mj_name2id(mj, mjOBJ_GEOM, kBoxIds[i]);
  }
  return m;
}

PhysicsModel::~PhysicsModel() {
  if (model_) mj_deleteModel(model_);
}

// A linear search over the boxes, first match wins; the floor or any other geom gives -1.
int PhysicsModel::BoxOfGeom(int geom) const {
  for (int i = 0; i < kFigureBoxes; ++i) {
    if (geom_[static_cast<std::size_t>(i)] == geom) return i;
  }
  return -1;
}

// Scales by metresPerUnit_ and moves floorZ_ to z = 0: with 0.001 m per unit, Z = floorZ_ + 100
// becomes 0.1 m. ToFigure undoes this, rounding to float.
std::array<double, 3> PhysicsModel::ToWorld(Point3D p) const {
  return {p.X * metresPerUnit_, p.Y * metresPerUnit_, (p.Z - floorZ_) * metresPerUnit_};
}

Point3D PhysicsModel::ToFigure(const double* w) const {
  return {static_cast<float>(w[0] / metresPerUnit_), static_cast<float>(w[1] / metresPerUnit_),
          static_cast<float>(w[2] / metresPerUnit_ + floorZ_)};
}

PhysicsState::PhysicsState(const PhysicsModel& model) : data_(mj_makeData(model.Mj())) {}

PhysicsState::~PhysicsState() {
  if (data_) mj_deleteData(data_);
}

double PhysicsState::TimeS() const { return data_->time; }

void StandUpright(const PhysicsModel& model, PhysicsState& state,
                  const ChannelPositions& positions) {
  const mjModel* m = model.Mj();
  mjData* d = state.data_;
  // Reset first, so velocities and contacts from any earlier run do not carry into the new pose.
  mj_resetData(m, d);
  const std::array<double, 3> waist = model.ToWorld(model.Tree().parts.front().origin);
  d->qpos[0] = waist[0];
  d->qpos[1] = waist[1];
  d->qpos[2] = waist[2];
  // MuJoCo's quaternion is w first: (1, 0, 0, 0) leaves the waist unrotated, upright.
  d->qpos[3] = 1;
  d->qpos[4] = d->qpos[5] = d->qpos[6] = 0;
  const ChannelPositions& neutral = model.Posture().Neutral();
  state.servo_.fill(0);
  for (int n = 1; n <= kChannels; ++n) {
    const auto i = static_cast<std::size_t>(n);
    if (model.JointQpos(n) < 0) continue;
    const double a = JointRadians(n, positions[i], neutral[i]);
    d->qpos[model.JointQpos(n)] = a;
    state.servo_[i] = a;
    // Joint angle, servo target and control all start at the pose, so the servos hold it from the
    // first step.
    d->ctrl[model.Actuator(n)] = a;
  }
  mj_kinematics(m, d);
  // The lowest corner of any box goes onto the floor.
  double lowest = INFINITY;
  for (int box = 0; box < kFigureBoxes; ++box) {
    const int g = model.BoxGeom(box);
    const double* size = m->geom_size + 3 * g;
    const double* r = d->geom_xmat + 9 * g;
    // A box's geom_size holds half-extents; this is how far the box reaches below its centre along
    // world z. An upright box with half-sizes 0.01, 0.02, 0.03 reaches 0.03 m.
    const double reach =
        std::abs(r[6]) * size[0] + std::abs(r[7]) * size[1] + std::abs(r[8]) * size[2];
    lowest = std::min(lowest, d->geom_xpos[3 * g + 2] - reach);
  }
  // Lifts the free joint so the lowest corner sits kClearanceM above the floor; a lowest corner at
  // -0.004 m raises the robot by 0.004 m plus kClearanceM.
  d->qpos[2] += kClearanceM - lowest;
  mj_forward(m, d);
}

void StepPhysics(const PhysicsModel& model, PhysicsState& state,
                 const ChannelPositions& commanded) {
  const mjModel* m = model.Mj();
  mjData* d = state.data_;
  const double dt = m->opt.timestep;
  const ChannelPositions& neutral = model.Posture().Neutral();
  for (int n = 1; n <= kChannels; ++n) {
    const int a = model.Actuator(n);
    if (a < 0) continue;
    const auto i = static_cast<std::size_t>(n);
    const double want = JointRadians(n, commanded[i], neutral[i]);
    const double reach = model.RatedRadPerS(n) * dt;
    // Each step a servo's target moves toward the commanded angle by at most rated speed times dt:
    // at 5 rad/s and dt 0.002 s that is 0.01 rad, so 0.5 rad takes 50 steps.
    state.servo_[i] += std::clamp(want - state.servo_[i], -reach, reach);
    d->ctrl[a] = state.servo_[i];
  }
  mj_step(m, d);
}

void SettleOnFloor(const PhysicsModel& model, PhysicsState& state,
                   const ChannelPositions& positions, double seconds) {
  StandUpright(model, state, positions);
  const double dt = model.Mj()->opt.timestep;
  // Rounded up, so the pose is held at least `seconds`: 0.5 s at dt 0.002 s is 250 steps.
  const auto steps = static_cast<long>(std::ceil(seconds / dt));
  for (long k = 0; k < steps; ++k) StepPhysics(model, state, positions);
  // Time counts from here.
  state.Mj()->time = 0;
}

FigureBoxes SimulatedBoxes(const PhysicsModel& model, const PhysicsState& state) {
  const mjData* d = state.Mj();
  const double s = model.MetresPerUnit();
  FigureBoxes out{};
  for (int box = 0; box < kFigureBoxes; ++box) {
    const FigureBox& fb = model.Tree().boxes[static_cast<std::size_t>(box)];
    const int g = model.BoxGeom(box);
    const double* x = d->geom_xpos + 3 * g;
    const double* r = d->geom_xmat + 9 * g;
    // The box's centre in its part's frame; corners are taken relative to it because the geom sits
    // at that centre.
    const double cx = (fb.c1.X + fb.c2.X) / 2.0, cy = (fb.c1.Y + fb.c2.Y) / 2.0,
                 cz = (fb.c1.Z + fb.c2.Z) / 2.0;
    // The engine's corner order: a = (x1,y1,z1), b = (x2,y1,z1), c = (x2,y2,z1), d = (x1,y2,z1),
    // then the same at z2.
    const std::array<std::array<float, 3>, 8> local = {{{fb.c1.X, fb.c1.Y, fb.c1.Z},
                                                        {fb.c2.X, fb.c1.Y, fb.c1.Z},
                                                        {fb.c2.X, fb.c2.Y, fb.c1.Z},
                                                        {fb.c1.X, fb.c2.Y, fb.c1.Z},
                                                        {fb.c1.X, fb.c1.Y, fb.c2.Z},
                                                        {fb.c2.X, fb.c1.Y, fb.c2.Z},
                                                        {fb.c2.X, fb.c2.Y, fb.c2.Z},
                                                        {fb.c1.X, fb.c2.Y, fb.c2.Z}}};
    for (std::size_t k = 0; k < 8; ++k) {
      const double lx = (local[k][0] - cx) * s, ly = (local[k][1] - cy) * s,
                   lz = (local[k][2] - cz) * s;
      // World corner = geom position + rotation (row-major geom_xmat) × local offset in metres,
      // then back to figure units.
      const double w[3] = {x[0] + r[0] * lx + r[1] * ly + r[2] * lz,
                           x[1] + r[3] * lx + r[4] * ly + r[5] * lz,
                           x[2] + r[6] * lx + r[7] * ly + r[8] * lz};
      out[static_cast<std::size_t>(box)][k] = model.ToFigure(w);
    }
  }
  return out;
}

}  // namespace marlu
