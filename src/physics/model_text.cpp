// SPDX-License-Identifier: GPL-3.0-or-later
// The model as text: the figure read into a tree at home, and written out for MuJoCo (MJCF) and
// for ROS-based tools (URDF).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "physics/model_figure.h"
#include "robot/kestan_m.h"

namespace marlu {
namespace {

constexpr double kPi = std::numbers::pi;
// The figure's height from the soles to the top of the head, in its own units.
constexpr double kFigureHeightUnits = 980;
// A part without boxes (between the knee's two servos) still needs a mass to move: a small
// share of the whole, with the inertia of a 2 cm cube of it.
constexpr double kLinkShare = 0.004;
// No box weighs nothing to MuJoCo, which refuses a moving body without mass.
constexpr double kLeastBoxKg = 1e-6;

// Takes the figure builder's calls and keeps its tree instead of drawing. BeginPart opens a part
// and SetPlacement closes that opening. AddBox files each box under whichever part is current at
// that moment.
class TreeSink final : public FigureSink {
 public:
  // -1 marks every channel as not yet seen; BeginPart relies on it to tell a new channel from one
  // met again.
  explicit TreeSink(FigureTree& tree) : tree_(tree) { tree_.partOf.fill(-1); }
  void SetColor(FigureColor) override {}
  void BeginPart(int channel, char letter, bool fromWaist) override {
    begun_ = true;
    const int known = tree_.partOf[channel];
    // A channel met again becomes current without a second part, and fresh_ stays false so its
    // first origin is kept.
    if (known >= 0) {
      current_ = known;
      fresh_ = false;
      return;
    }
    FigurePart part;
    part.channel = channel;
    part.letter = letter;
    // Without fromWaist, the part hangs from the part open before it, so consecutive BeginPart
    // calls build a chain.
    part.parent = fromWaist ? 0 : current_;
    // The letter names the pair of coordinates that turn, the first towards the second: the axis
    // is the third, right-handed.
    part.axis = letter == 'X'   ? std::array<double, 3>{0, 0, 1}
                : letter == 'Y' ? std::array<double, 3>{1, 0, 0}
                                : std::array<double, 3>{0, 1, 0};
    tree_.parts.push_back(part);
    current_ = static_cast<int>(tree_.parts.size()) - 1;
    tree_.partOf[channel] = current_;
    fresh_ = true;
  }
  void SetPlacement(float x, float y, float z, std::string_view rot) override {
    placement_.Set(x, y, z, rot);
    // A placement with no BeginPart before it belongs to the root. The waist part (channel 0,
    // parent -1) is made only once, at the first such placement, and current_ returns to 0 so the
    // boxes that follow go to the waist.
    if (!begun_) {
      // A root without a joint: the waist itself.
      if (tree_.parts.empty()) tree_.parts.push_back(FigurePart{0, 0, -1, {x, y, z}, {}});
      current_ = 0;
    } else if (fresh_) {
      tree_.parts[static_cast<std::size_t>(current_)].origin = {x, y, z};
    }
    // Both flags are cleared, so the next placement without its own BeginPart counts as a return
    // to the waist.
    begun_ = false;
    fresh_ = false;
  }
  Point3D PlacePoint(Point3D p) override { return placement_.Place(p); }
  void AddBox(int index, float x1, float y1, float z1, float x2, float y2, float z2) override {
    // Indices outside the figure's boxes are dropped; a box added twice keeps its last corners and
    // part.
    if (index < 0 || index >= kFigureBoxes) return;
    tree_.boxes[static_cast<std::size_t>(index)] = FigureBox{current_, {x1, y1, z1}, {x2, y2, z2}};
  }

 private:
  FigureTree& tree_;
  Placement placement_;
  int current_ = 0;
  bool begun_ = false;
  bool fresh_ = false;
};

// Numbers in the model's text: enough digits to read back the same double closely.
std::string Num(double v) {
  char buf[40];
  // -0 is printed as 0. %.10g keeps ten significant digits and switches to exponent form for small
  // values: 1e-6 prints as "1e-06".
  std::snprintf(buf, sizeof buf, "%.10g", v == 0 ? 0.0 : v);
  return buf;
}
std::string Vec(double a, double b, double c) { return Num(a) + " " + Num(b) + " " + Num(c); }

}  // namespace

ModelFigure ModelFigureOf(const PostureModel& posture) {
  const PhysicsDescription& p = posture.Description().physics;
  ModelFigure b;
  b.tree = ReadFigureTree(posture.Neutral());
  // A described height of 0.98 m, for example, gives 0.001 m per figure unit.
  b.s = p.heightM / kFigureHeightUnits;
  const FigureBoxes home = PlaceFigure(posture.Neutral(), posture.Neutral());
  // The floor is the lowest corner Z of all boxes in the home pose; the root body is later lowered
  // by it.
  b.floorZ = INFINITY;
  for (const BoxCorners& c : home) {
    for (const Point3D& q : c) b.floorZ = std::min(b.floorZ, static_cast<double>(q.Z));
  }
  b.children.resize(b.tree.parts.size());
  b.boxesOf.resize(b.tree.parts.size());
  // Starts at 1 because part 0 is the root, whose parent is -1.
  for (std::size_t i = 1; i < b.tree.parts.size(); ++i) {
    b.children[static_cast<std::size_t>(b.tree.parts[i].parent)].push_back(static_cast<int>(i));
  }
  for (int i = 0; i < kFigureBoxes; ++i) {
    b.boxesOf[static_cast<std::size_t>(b.tree.boxes[static_cast<std::size_t>(i)].part)].push_back(
        i);
  }
  int links = 0;
  // Each part without boxes (a link between servos) gets a fixed mass; the rest of the total mass
  // is shared among the boxes.
  for (const auto& boxes : b.boxesOf) links += boxes.empty() ? 1 : 0;
  b.linkKg = p.totalMassKg * kLinkShare;
  const double boxesKg = p.totalMassKg - links * b.linkKg;
  double sum = 0;
  for (int i = 0; i < kFigureBoxes; ++i) sum += posture.Mass(i);
  for (int i = 0; i < kFigureBoxes; ++i) {
    // Shares follow the posture's box masses, or are equal when those sum to 0. With a total of 2
    // kg and two boxless parts, each link gets 0.008 kg and the boxes share 1.984 kg. The
    // kLeastBoxKg floor can lift the sum slightly above the total.
    const double share = sum > 0 ? posture.Mass(i) / sum : 1.0 / kFigureBoxes;
    b.massKg[static_cast<std::size_t>(i)] = std::max(boxesKg * share, kLeastBoxKg);
  }
  return b;
}

namespace {

std::string PartName(const FigurePart& part) {
  // Body, joint and actuator all take this name, so an actuator finds its joint by it: channel 7
  // gives "ch7".
  return part.channel == 0 ? std::string("waist") : "ch" + std::to_string(part.channel);
}

double Stiffness(const PhysicsDescription& p) {
  // By default the servo reaches stall torque at a 4° error: 0.2 Nm / 0.0698 rad ≈ 2.86 Nm/rad.
  return p.stiffnessNmPerRad.value_or(p.stallTorqueNm / (4 * kPi / 180));
}

double Damping(const PostureModel& posture, int channel) {
  const PhysicsDescription& p = posture.Description().physics;
  // By default the damping alone equals the stall torque at the channel's rated speed in rad/s.
  return p.dampingNmsPerRad.value_or(p.stallTorqueNm /
                                     (posture.Description().RatedDegPerS(channel) * kPi / 180));
}

void BoxCentreAndHalf(const FigureBox& box, double s, std::array<double, 3>& centre,
                      std::array<double, 3>& half) {
  // Centre and half extents in metres; abs lets the two corners come in either order.
  centre = {(box.c1.X + box.c2.X) / 2.0 * s, (box.c1.Y + box.c2.Y) / 2.0 * s,
            (box.c1.Z + box.c2.Z) / 2.0 * s};
  half = {std::abs(box.c2.X - box.c1.X) / 2.0 * s, std::abs(box.c2.Y - box.c1.Y) / 2.0 * s,
          std::abs(box.c2.Z - box.c1.Z) / 2.0 * s};
}

// Writes one body and, recursively, its children nested inside it; the padding grows by two spaces
// per level, starting under worldbody.
void WriteBody(const PostureModel& posture, const ModelFigure& b, int index, int depth,
               std::string& out) {
  const PhysicsDescription& p = posture.Description().physics;
  const FigurePart& part = b.tree.parts[static_cast<std::size_t>(index)];
  const std::string pad(static_cast<std::size_t>(2 * depth + 4), ' ');
  std::array<double, 3> pos{};
  // The root's position is absolute, raised so its lowest corner sits kClearanceM above the floor;
  // every other body is placed relative to its parent's origin.
  if (part.parent < 0) {
    pos = {part.origin.X * b.s, part.origin.Y * b.s,
           (part.origin.Z - b.floorZ) * b.s + kClearanceM};
  } else {
    const Point3D& o = b.tree.parts[static_cast<std::size_t>(part.parent)].origin;
    pos = {(part.origin.X - o.X) * b.s, (part.origin.Y - o.Y) * b.s, (part.origin.Z - o.Z) * b.s};
  }
  out +=
      pad + "<body name=\"" + PartName(part) + "\" pos=\"" + Vec(pos[0], pos[1], pos[2]) + "\">\n";
  if (part.parent < 0) {
    out += pad + "  <freejoint name=\"waist\"/>\n";
  } else {
    out += pad + "  <joint name=\"" + PartName(part) + "\" type=\"hinge\" axis=\"" +
           Vec(part.axis[0], part.axis[1], part.axis[2]) + "\" armature=\"" +
           Num(p.rotorInertiaKgM2) + "\"/>\n";
  }
  const auto& boxes = b.boxesOf[static_cast<std::size_t>(index)];
  if (boxes.empty()) {
    // A 2 cm cube: m·a²/6 with a = 0.02, written as an explicit inertial because the part has no
    // geom to take it from.
    const double i = b.linkKg * 0.02 * 0.02 / 6;
    out += pad + "  <inertial pos=\"0 0 0\" mass=\"" + Num(b.linkKg) + "\" diaginertia=\"" +
           Vec(i, i, i) + "\"/>\n";
  }
  // Box geoms carry their masses; a body with no inertial element gets its inertia from its geoms
  // in MuJoCo.
  for (int box : boxes) {
    std::array<double, 3> c, h;
    BoxCentreAndHalf(b.tree.boxes[static_cast<std::size_t>(box)], b.s, c, h);
    out += pad + "  <geom name=\"" + kBoxIds[box] + "\" type=\"box\" pos=\"" +
           Vec(c[0], c[1], c[2]) + "\" size=\"" + Vec(h[0], h[1], h[2]) + "\" mass=\"" +
           Num(b.massKg[static_cast<std::size_t>(box)]) + "\"/>\n";
  }
  for (int child : b.children[static_cast<std::size_t>(index)]) {
    WriteBody(posture, b, child, depth + 1, out);
  }
  out += pad + "</body>\n";
}

}  // namespace

// Builds the robot at its neutral pose into a TreeSink, so the tree records each part's origin and
// each box's corners at home.
FigureTree ReadFigureTree(const ChannelPositions& neutral) {
  FigureTree tree;
  KestanM robot;
  robot.table.NeutralPos = neutral;
  robot.table.CurrentPos = neutral;
  TreeSink sink(tree);
  robot.BuildRobot(sink, kFigureBase.X, kFigureBase.Y, kFigureBase.Z);
  return tree;
}

std::string MakeMjcf(const PostureModel& posture) {
  return MakeMjcf(posture, ModelFigureOf(posture));
}

std::string MakeMjcf(const PostureModel& posture, const ModelFigure& b) {
  const PhysicsDescription& p = posture.Description().physics;
  // MuJoCo's friction order: sliding (the sole's), torsional, rolling.
  const std::string friction = Vec(p.soleFriction, 0.005, 0.0001);
  std::string out;
  out += "<mujoco model=\"sim-marlu\">\n";
  out += "  <compiler angle=\"radian\"/>\n";
  out += "  <option timestep=\"" + Num(p.timeStepS) + "\" gravity=\"0 0 -9.81\"/>\n";
  // Boxes meet the floor by type; the pairs of boxes that may collide are listed below.
  out += "  <default>\n";
  // MuJoCo pairs two geoms by type only when one's contype and the other's conaffinity share a
  // bit. Boxes (0 with 1) never meet each other that way, but meet the floor (1 with 1); box pairs
  // come only from the explicit list.
  out += "    <geom contype=\"0\" conaffinity=\"1\" friction=\"" + friction + "\"/>\n";
  out += "  </default>\n";
  out += "  <worldbody>\n";
  out += "    <light pos=\"0 0 3\" dir=\"0 0 -1\" directional=\"true\"/>\n";
  out +=
      "    <geom name=\"floor\" type=\"plane\" size=\"5 5 0.1\" contype=\"1\" conaffinity=\"0\" "
      "friction=\"" +
      friction + "\"/>\n";
  WriteBody(posture, b, 0, 0, out);
  out += "  </worldbody>\n";
  out += "  <contact>\n";
  // Each checked pair becomes an explicit contact, by the ASCII ids the geoms were written with.
  for (const auto& [x, y] : posture.CheckedPairs()) {
    out += std::string("    <pair geom1=\"") + kBoxIds[x] + "\" geom2=\"" + kBoxIds[y] + "\"/>\n";
  }
  out += "  </contact>\n";
  // A geared servo: a proportional drive with the motor's back-EMF as damping, both within the
  // stall torque.
  out += "  <actuator>\n";
  const double kp = Stiffness(p);
  for (const FigurePart& part : b.tree.parts) {
    // The root (channel 0) has a free joint and no actuator.
    if (part.channel == 0) continue;
    const double kv = Damping(posture, part.channel);
    // Force = kp·ctrl − kp·q − kv·q̇, so ctrl is the target angle in radians; the force is clipped
    // to ±stall torque.
    out += "    <general name=\"" + PartName(part) + "\" joint=\"" + PartName(part) +
           "\" gainprm=\"" + Num(kp) + "\" biastype=\"affine\" biasprm=\"" + Vec(0, -kp, -kv) +
           "\" forcelimited=\"true\" forcerange=\"" + Num(-p.stallTorqueNm) + " " +
           Num(p.stallTorqueNm) + "\"/>\n";
  }
  out += "  </actuator>\n";
  out += "</mujoco>\n";
  return out;
}

// Each part becomes a link with its inertial, visuals and collisions. Each part with a parent also
// becomes a revolute joint from that parent.
std::string MakeUrdf(const PostureModel& posture) {
  const RobotDescription& d = posture.Description();
  const ModelFigure b = ModelFigureOf(posture);
  std::string out = "<?xml version=\"1.0\"?>\n<robot name=\"sim-marlu\">\n";
  for (std::size_t pi = 0; pi < b.tree.parts.size(); ++pi) {
    const FigurePart& part = b.tree.parts[pi];
    const auto& boxes = b.boxesOf[pi];
    // The link's mass, centre and inertia about that centre, from its boxes.
    double mass = 0;
    std::array<double, 3> com{};
    for (int box : boxes) {
      std::array<double, 3> c, h;
      BoxCentreAndHalf(b.tree.boxes[static_cast<std::size_t>(box)], b.s, c, h);
      const double m = b.massKg[static_cast<std::size_t>(box)];
      mass += m;
      for (int k = 0; k < 3; ++k) com[k] += m * c[k];
    }
    std::array<double, 6> inertia{};  // xx yy zz xy xz yz
    if (boxes.empty()) {
      mass = b.linkKg;
      const double i = b.linkKg * 0.02 * 0.02 / 6;
      inertia = {i, i, i, 0, 0, 0};
    } else {
      // Mass is above 0 here because each box weighs at least kLeastBoxKg.
      for (double& v : com) v /= mass;
      for (int box : boxes) {
        std::array<double, 3> c, h;
        BoxCentreAndHalf(b.tree.boxes[static_cast<std::size_t>(box)], b.s, c, h);
        const double m = b.massKg[static_cast<std::size_t>(box)];
        const double x = c[0] - com[0], y = c[1] - com[1], z = c[2] - com[2];
        // a2, b2 and c2 are the full edge lengths squared. Each box adds its own inertia,
        // m(b²+c²)/12 and the like, plus the parallel-axis term for its offset from the link's
        // centre. Products of inertia enter negated.
        const double a2 = 4 * h[0] * h[0], b2 = 4 * h[1] * h[1], c2 = 4 * h[2] * h[2];
        inertia[0] += m * (b2 + c2) / 12 + m * (y * y + z * z);
        inertia[1] += m * (a2 + c2) / 12 + m * (x * x + z * z);
        inertia[2] += m * (a2 + b2) / 12 + m * (x * x + y * y);
        inertia[3] -= m * x * y;
        inertia[4] -= m * x * z;
        inertia[5] -= m * y * z;
      }
    }
    const std::string name = PartName(part);
    out += "  <link name=\"" + name + "\">\n";
    out += "    <inertial>\n      <origin xyz=\"" + Vec(com[0], com[1], com[2]) + "\"/>\n";
    out += "      <mass value=\"" + Num(mass) + "\"/>\n";
    out += "      <inertia ixx=\"" + Num(inertia[0]) + "\" ixy=\"" + Num(inertia[3]) + "\" ixz=\"" +
           Num(inertia[4]) + "\" iyy=\"" + Num(inertia[1]) + "\" iyz=\"" + Num(inertia[5]) +
           "\" izz=\"" + Num(inertia[2]) + "\"/>\n    </inertial>\n";
    for (int box : boxes) {
      std::array<double, 3> c, h;
      BoxCentreAndHalf(b.tree.boxes[static_cast<std::size_t>(box)], b.s, c, h);
      const std::string shape = "      <origin xyz=\"" + Vec(c[0], c[1], c[2]) +
                                "\"/>\n      <geometry><box size=\"" +
                                Vec(2 * h[0], 2 * h[1], 2 * h[2]) + "\"/></geometry>\n";
      out +=
          std::string("    <visual name=\"") + kBoxIds[box] + "\">\n" + shape + "    </visual>\n";
      out += std::string("    <collision name=\"") + kBoxIds[box] + "\">\n" + shape +
             "    </collision>\n";
    }
    out += "  </link>\n";
    // The root is URDF's base link and gets no joint.
    if (part.parent < 0) continue;
    const Point3D& o = b.tree.parts[static_cast<std::size_t>(part.parent)].origin;
    const std::optional<AngleLimit>& limit = d.limit[part.channel];
    // The limits are the servo's angles from home; the joint turns with the figure's sign.
    const double sign = KestanM::AngleSign(part.channel);
    // With no limit, ±π. A sign of -1 swaps the ends: −30..90° gives lo 0.524 and hi −1.571, which
    // min/max write as lower −1.571 and upper 0.524.
    const double lo = limit ? limit->minDeg * kPi / 180 * sign : -kPi;
    const double hi = limit ? limit->maxDeg * kPi / 180 * sign : kPi;
    out += "  <joint name=\"" + name + "\" type=\"revolute\">\n";
    out += "    <parent link=\"" + PartName(b.tree.parts[static_cast<std::size_t>(part.parent)]) +
           "\"/>\n    <child link=\"" + name + "\"/>\n";
    out +=
        "    <origin xyz=\"" +
        Vec((part.origin.X - o.X) * b.s, (part.origin.Y - o.Y) * b.s, (part.origin.Z - o.Z) * b.s) +
        "\"/>\n";
    out += "    <axis xyz=\"" + Vec(part.axis[0], part.axis[1], part.axis[2]) + "\"/>\n";
    out += "    <limit lower=\"" + Num(std::min(lo, hi)) + "\" upper=\"" + Num(std::max(lo, hi)) +
           "\" effort=\"" + Num(d.physics.stallTorqueNm) + "\" velocity=\"" +
           Num(d.RatedDegPerS(part.channel) * kPi / 180) + "\"/>\n";
    out += "  </joint>\n";
  }
  out += "</robot>\n";
  return out;
}

}  // namespace marlu
