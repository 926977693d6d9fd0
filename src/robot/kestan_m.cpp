// SPDX-License-Identifier: GPL-3.0-or-later
#include "robot/kestan_m.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>

namespace marlu {
namespace {

enum class Op { kColor, kRoot, kJoint, kBox };

// One step of the figure. Root: a = dx, c = dz. Joint: a, b, c = offset in the parent's frame.
// Box: the two opposite corners, in the order that decides which faces are lit.
struct Step {
  Op op;
  float a, b, c, d, e, f;
  char letter;
  int channel;
};

constexpr Step Color(float r, float g, float b) { return {Op::kColor, r, g, b, 0, 0, 0, 0, 0}; }
constexpr Step Root(float dx, float dz, char l, int ch) {
  return {Op::kRoot, dx, 0, dz, 0, 0, 0, l, ch};
}
constexpr Step Joint(float x, float y, float z, char l, int ch) {
  return {Op::kJoint, x, y, z, 0, 0, 0, l, ch};
}
constexpr Step Box(float x1, float y1, float z1, float x2, float y2, float z2) {
  return {Op::kBox, x1, y1, z1, x2, y2, z2, 0, 0};
}

constexpr Step kFigure[] = {
    Color(255, 255, 100),
    Root(0, 0, 0, 0),
    Box(-160, 80, 0, 160, -80, -130),  // waist
    // leg on the +x side
    Root(100, -230, 'Z', 1),
    Box(-55, 75, 90, 95, -75, -40),
    Joint(-50, 0, 50, 'Y', 2),
    Box(0, 80, -180, 160, -80, -250),
    Joint(-5, 0, -190, 'Y', 3),
    Joint(-5, 0, -250, 'Y', 4),
    Box(0, 80, 120, 160, -80, -40),
    Joint(70, 85, 60, 'Z', 5),
    Box(-35, 80, -40, 35, 0, -200),
    Joint(0, 80, -170, 'X', 6),
    Box(-80, 80, -5, 160, -300, -30),  // sole plate
    // leg on the -x side; its knee joint keeps x -5 like the other leg's
    Root(-100, -230, 'Z', 11),
    Box(55, -75, 90, -95, 75, -40),
    Joint(50, 0, 50, 'Y', 12),
    Box(0, -80, -180, -160, 80, -250),
    Joint(5, 0, -190, 'Y', 13),
    Joint(-5, 0, -250, 'Y', 14),
    Box(0, -80, 120, -160, 80, -40),
    Joint(-70, 85, 60, 'Z', 15),
    Box(35, 0, -40, -35, 80, -200),
    Joint(0, 80, -170, 'X', 16),
    Box(80, -300, -5, -160, 80, -30),  // sole plate
    // upper body
    Root(0, -40, 'Y', 21),
    Box(-165, 85, 130, 165, -85, 50),  // torso
    Joint(0, 0, 140, 'X', 22),
    Box(-180, 85, 40, 180, -85, 0),  // chest
    Color(100, 100, 255),
    Box(-35, 85, 120, 35, -85, 40),  // head
    Color(255, 255, 100),
    // arm on the +x side
    Joint(220, 0, 10, 'Z', 7),
    Box(-30, 65, 40, 110, -65, -100),
    Joint(-35, 0, -50, 'Y', 8),
    Box(0, 65, -90, 150, -65, -210),
    Joint(80, 0, -220, 'X', 9),
    Box(-65, 65, 0, 65, -65, -77),
    Joint(-10, 0, -30, 'Z', 10),
    Box(20, 70, -60, 60, -70, -280),
    // arm on the -x side, from the upper body's frame built again
    Root(0, -40, 'Y', 21),
    Joint(0, 0, 140, 'X', 22),
    Joint(-220, 0, 10, 'Z', 17),
    Box(30, -65, 40, -110, 65, -100),
    Joint(35, 0, -50, 'Y', 18),
    Box(0, -65, -90, -150, 65, -210),
    Joint(-80, 0, -220, 'X', 19),
    Box(65, -65, 0, -65, 65, -77),
    Joint(10, 0, -30, 'Z', 20),
    Box(-20, -70, -60, -60, 70, -280),
};

constexpr int CountBoxes() {
  int n = 0;
  for (const Step& s : kFigure) n += s.op == Op::kBox ? 1 : 0;
  return n;
}
static_assert(CountBoxes() == kFigureBoxes, "every box of the figure has a number and a name");

// Each box's chain of joints from the waist, as the channels that turn it, and which boxes ride on
// the same part or on parts joined by one joint. A joint's boxes are drawn as plain blocks that
// meet with a small gap or overlap where the real robot has a bracket that clears, so a slight
// turn of any joint would put them into each other.
struct Chains {
  std::array<std::array<int, 8>, kFigureBoxes> path{};
  std::array<int, kFigureBoxes> length{};
};

constexpr Chains FigureChains() {
  Chains c;
  std::array<int, 8> path{};
  int length = 0;
  int box = 0;
  for (const Step& s : kFigure) {
    if (s.op == Op::kRoot) {
      length = 0;
      if (s.channel != 0) path[length++] = s.channel;
    } else if (s.op == Op::kJoint) {
      path[length++] = s.channel;
    } else if (s.op == Op::kBox) {
      c.path[box] = path;
      c.length[box] = length;
      ++box;
    }
  }
  return c;
}

constexpr bool IsPrefix(const Chains& c, int a, int b) {
  if (c.length[a] > c.length[b]) return false;
  for (int i = 0; i < c.length[a]; ++i) {
    if (c.path[a][i] != c.path[b][i]) return false;
  }
  return true;
}

// Whether `a` rides on the part that `b` hangs from: the longest chain of any box that starts
// `b`'s chain and is shorter, joints with no box of their own (the knee's two servos) included.
constexpr bool IsParentPart(const Chains& c, int a, int b) {
  if (c.length[a] >= c.length[b] || !IsPrefix(c, a, b)) return false;
  for (int k = 0; k < kFigureBoxes; ++k) {
    if (c.length[k] > c.length[a] && c.length[k] < c.length[b] && IsPrefix(c, k, b)) return false;
  }
  return true;
}

constexpr std::array<std::array<bool, kFigureBoxes>, kFigureBoxes> JointedPairs() {
  const Chains c = FigureChains();
  std::array<std::array<bool, kFigureBoxes>, kFigureBoxes> j{};
  for (int a = 0; a < kFigureBoxes; ++a) {
    for (int b = 0; b < kFigureBoxes; ++b) {
      const bool samePart = c.length[a] == c.length[b] && IsPrefix(c, a, b);
      j[a][b] = a != b && (samePart || IsParentPart(c, a, b) || IsParentPart(c, b, a));
    }
  }
  return j;
}

constexpr auto kJointed = JointedPairs();

// The shortest text that reads back as exactly the same single.
void AppendAngle(std::string& out, float angle) {
  char buf[32];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, angle);
  if (ec != std::errc()) {
    out.push_back('0');
    return;
  }
  out.append(buf, ptr);
}

}  // namespace

int KestanM::AngleSign(int channel) {
  switch (channel) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 9:
    case 11:
    case 14:
    case 16:
    case 18:
    case 19:
      return -1;
    default:
      return 1;
  }
}

bool KestanM::Jointed(int a, int b) {
  if (a < 0 || b < 0 || a >= kFigureBoxes || b >= kFigureBoxes) return false;
  return kJointed[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
}

void KestanM::BuildRobot(Sys3D& sys, float x, float y, float z) {
  Sys3DFigureSink sink(sys);
  BuildRobot(sink, x, y, z);
}

float KestanM::JointDegrees(int channel, std::int16_t position, std::int16_t neutral) {
  const auto diff = static_cast<std::int16_t>(position - neutral);
  return static_cast<float>(AngleSign(channel) * diff * kDegreesPerUnit);
}

void KestanM::BuildRobot(FigureSink& sys, float x, float y, float z) {
  for (int n = 1; n <= kChannels; ++n) {
    JointAngle[n] = JointDegrees(n, table.CurrentPos[n], table.NeutralPos[n]);
  }
  std::string chain;
  std::string next;
  int box = 0;
  for (const Step& s : kFigure) {
    switch (s.op) {
      case Op::kColor:
        sys.SetColor(FigureColor{static_cast<std::int16_t>(s.a), static_cast<std::int16_t>(s.b),
                                 static_cast<std::int16_t>(s.c)});
        break;
      case Op::kRoot:
        chain.clear();
        if (s.channel != 0) {
          sys.BeginPart(s.channel, s.letter, true);
          chain.push_back(s.letter);
          AppendAngle(chain, JointAngle[s.channel]);
        }
        sys.SetPlacement(x + s.a, y, z + s.c, chain);
        break;
      case Op::kJoint:
        sys.BeginPart(s.channel, s.letter, false);
        JointPoint = sys.PlacePoint(Point3D{s.a, s.b, s.c});
        // The joint's own turn goes in front: it is applied first, the body's last.
        next.clear();
        next.push_back(s.letter);
        AppendAngle(next, JointAngle[s.channel]);
        next.push_back(':');
        next += chain;
        chain.swap(next);
        sys.SetPlacement(JointPoint.X, JointPoint.Y, JointPoint.Z, chain);
        break;
      case Op::kBox:
        sys.AddBox(box++, s.a, s.b, s.c, s.d, s.e, s.f);
        break;
    }
  }
}

}  // namespace marlu
