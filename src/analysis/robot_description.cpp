// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/robot_description.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/toml_depth.h"
#include "analysis/toml_rejection.h"
#include "common/text_decoding.h"

namespace marlu {
namespace {

std::string Quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

// Beyond what a description needs, and too deep for the parser's stack to be safe.
constexpr int kMaxKeyParts = 8;
constexpr int kMaxNesting = 8;
// An angle from home beyond a full turn either way is no servo's.
constexpr double kMaxAngleDeg = 360;

// A finite number: nan and inf would make every comparison with it false and switch its check
// off without a word.
double Finite(const toml::node& node, std::string_view key) {
  if (!node.is_number()) throw Rejection{node.source().begin, Quoted(key) + " is not a number"};
  const double v = *node.value<double>();
  if (!std::isfinite(v)) {
    throw Rejection{node.source().begin, Quoted(key) + " must be a finite number"};
  }
  return v;
}

// A number of at least `min` (or above it, when `above`).
double Number(const toml::node& node, std::string_view key, double min, bool above) {
  const double v = Finite(node, key);
  if (v < min || (above && v == min)) {
    std::ostringstream s;
    s << Quoted(key) << " must be " << (above ? "more than " : "at least ") << min;
    throw Rejection{node.source().begin, s.str()};
  }
  return v;
}

double Angle(const toml::node& node, std::string_view key) {
  const double v = Finite(node, key);
  if (std::abs(v) > kMaxAngleDeg) {
    throw Rejection{node.source().begin,
                    Quoted(key) + " must be between -360 and 360 degrees from home"};
  }
  return v;
}

const toml::table& Table(const toml::node& node, std::string_view key) {
  const toml::table* t = node.as_table();
  if (!t) throw Rejection{node.source().begin, Quoted(key) + " is not a table"};
  return *t;
}

[[noreturn]] void Unknown(const toml::key& key, std::string_view where) {
  throw Rejection{key.source().begin, "unknown key " + Quoted(key.str()) +
                                          (where.empty() ? "" : " in [") + std::string(where) +
                                          (where.empty() ? "" : "]")};
}

int BoxOf(const toml::node& node, std::string_view name) {
  std::optional<int> box = FigureBoxIndex(name);
  if (!box) throw Rejection{node.source().begin, "unknown box name " + Quoted(name)};
  return *box;
}

// A finite number in [min, max].
double Between(const toml::node& node, std::string_view key, double min, double max) {
  if (!node.is_number()) throw Rejection{node.source().begin, Quoted(key) + " is not a number"};
  const double v = *node.value<double>();
  if (!(v >= min && v <= max)) {
    std::ostringstream s;
    s << Quoted(key) << " must be " << min << " to " << max;
    throw Rejection{node.source().begin, s.str()};
  }
  return v;
}

// How a key's number is bounded, and so what its message says when it is not.
enum class Bound {
  AtLeast,  // min or more
  Above,    // more than min
  Turn,     // an angle within a full turn of home
  Between,  // min to max
};

// Stores a key's value; `channel` is the number of the [channel.N] it is in.
using Store = void (*)(RobotDescription& d, std::size_t channel, double value);

// A key whose value is a number: its table ("channel" stands for each [channel.N]), its name, its
// bounds and where it goes.
struct NumberKey {
  std::string_view table;
  std::string_view key;
  Bound bound;
  double min;
  double max;
  Store store;
};

// Every number the reader knows. The physics bounds keep the simulation meaningful and stable: a
// time step above 10 ms lets the stiff servos ring, a robot of zero size or mass has no dynamics.
// A box's [mass] and [collision]'s allowed pairs are read apart.
constexpr NumberKey kNumberKeys[] = {
    {"balance", "warning_margin", Bound::AtLeast, 0, 0,
     [](RobotDescription& d, std::size_t, double v) { d.warningMargin = v; }},
    {"balance", "floor_tolerance", Bound::AtLeast, 0, 0,
     [](RobotDescription& d, std::size_t, double v) { d.floorTolerance = v; }},
    {"balance", "tip_deg", Bound::AtLeast, 0, 0,
     [](RobotDescription& d, std::size_t, double v) { d.tipDeg = v; }},
    {"balance", "lean_deg", Bound::AtLeast, 0, 0,
     [](RobotDescription& d, std::size_t, double v) { d.leanDeg = v; }},
    {"collision", "tolerance", Bound::AtLeast, 0, 0,
     [](RobotDescription& d, std::size_t, double v) { d.collisionTolerance = v; }},
    {"servo", "seconds_per_60deg", Bound::Above, 0, 0,
     [](RobotDescription& d, std::size_t, double v) { d.secondsPer60Deg = v; }},
    {"channel", "seconds_per_60deg", Bound::Above, 0, 0,
     [](RobotDescription& d, std::size_t n, double v) { d.channelSecondsPer60Deg[n] = v; }},
    {"channel", "min_deg", Bound::Turn, 0, 0,
     [](RobotDescription& d, std::size_t n, double v) {
       if (!d.limit[n]) d.limit[n] = AngleLimit{};
       d.limit[n]->minDeg = v;
     }},
    {"channel", "max_deg", Bound::Turn, 0, 0,
     [](RobotDescription& d, std::size_t n, double v) {
       if (!d.limit[n]) d.limit[n] = AngleLimit{};
       d.limit[n]->maxDeg = v;
     }},
    {"physics", "height_m", Bound::Between, 0.01, 10,
     [](RobotDescription& d, std::size_t, double v) { d.physics.heightM = v; }},
    {"physics", "total_mass_kg", Bound::Between, 0.01, 1000,
     [](RobotDescription& d, std::size_t, double v) { d.physics.totalMassKg = v; }},
    {"physics", "stall_torque_nm", Bound::Between, 0.001, 1000,
     [](RobotDescription& d, std::size_t, double v) { d.physics.stallTorqueNm = v; }},
    {"physics", "stiffness_nm_per_rad", Bound::Between, 0.001, 1e5,
     [](RobotDescription& d, std::size_t, double v) { d.physics.stiffnessNmPerRad = v; }},
    {"physics", "damping_nms_per_rad", Bound::Between, 0, 1e4,
     [](RobotDescription& d, std::size_t, double v) { d.physics.dampingNmsPerRad = v; }},
    {"physics", "rotor_inertia_kgm2", Bound::Between, 1e-7, 1,
     [](RobotDescription& d, std::size_t, double v) { d.physics.rotorInertiaKgM2 = v; }},
    {"physics", "sole_friction", Bound::Between, 0, 10,
     [](RobotDescription& d, std::size_t, double v) { d.physics.soleFriction = v; }},
    {"physics", "time_step_s", Bound::Between, 1e-4, 0.01,
     [](RobotDescription& d, std::size_t, double v) { d.physics.timeStepS = v; }},
    {"physics", "tip_deg", Bound::Between, 0.1, 89,
     [](RobotDescription& d, std::size_t, double v) { d.physics.tipDeg = v; }},
    {"physics", "fall_deg", Bound::Between, 1, 90,
     [](RobotDescription& d, std::size_t, double v) { d.physics.fallDeg = v; }},
    {"physics", "slip_mm", Bound::Between, 0.1, 1000,
     [](RobotDescription& d, std::size_t, double v) { d.physics.slipMm = v; }},
    {"physics", "overload_ms", Bound::Between, 1, 1e6,
     [](RobotDescription& d, std::size_t, double v) { d.physics.overloadMs = v; }},
};

// The tables at the top whose keys are numbers, apart from [channel.N].
bool IsNumberTable(std::string_view name) {
  return name != "channel" && std::any_of(std::begin(kNumberKeys), std::end(kNumberKeys),
                                          [&](const NumberKey& k) { return k.table == name; });
}

double ValueOf(const NumberKey& k, const toml::node& node) {
  switch (k.bound) {
    case Bound::AtLeast:
      return Number(node, k.key, k.min, false);
    case Bound::Above:
      return Number(node, k.key, k.min, true);
    case Bound::Turn:
      return Angle(node, k.key);
    case Bound::Between:
      break;
  }
  return Between(node, k.key, k.min, k.max);
}

void ReadAllowed(const toml::node& node, RobotDescription& d) {
  const toml::array* pairs = node.as_array();
  if (!pairs) throw Rejection{node.source().begin, "\"allowed\" is not a list of pairs"};
  for (const toml::node& pair : *pairs) {
    const toml::array* two = pair.as_array();
    if (!two || two->size() != 2 || !(*two)[0].is_string() || !(*two)[1].is_string()) {
      throw Rejection{pair.source().begin, "a pair is two box names: [\"左上腕\", \"胴\"]"};
    }
    const int a = BoxOf((*two)[0], *(*two)[0].value<std::string>());
    const int b = BoxOf((*two)[1], *(*two)[1].value<std::string>());
    if (a == b) throw Rejection{pair.source().begin, "a pair names two different boxes"};
    d.allowedPairs.emplace_back(std::min(a, b), std::max(a, b));
  }
}

// The keys of `t`, the table `table` of kNumberKeys, named `where` in messages; `channel` is
// the number of a [channel.N].
void ReadNumbers(const toml::table& t, std::string_view table, std::string_view where,
                 std::size_t channel, RobotDescription& d) {
  for (auto&& [key, node] : t) {
    if (table == "collision" && key == "allowed") {
      ReadAllowed(node, d);
      continue;
    }
    const auto* k =
        std::find_if(std::begin(kNumberKeys), std::end(kNumberKeys),
                     [&](const NumberKey& n) { return n.table == table && key == n.key; });
    if (k == std::end(kNumberKeys)) Unknown(key, where);
    k->store(d, channel, ValueOf(*k, node));
  }
}

void ReadChannels(const toml::table& t, RobotDescription& d) {
  for (auto&& [key, node] : t) {
    const std::string_view k = key.str();
    int n = 0;
    auto [end, ec] = std::from_chars(k.data(), k.data() + k.size(), n);
    if (ec != std::errc() || end != k.data() + k.size() || n < 1 || n > kChannels) {
      throw Rejection{key.source().begin, "channel " + Quoted(k) + " is not 1 to 24"};
    }
    const std::string where = "channel." + std::string(k);
    const auto channel = static_cast<std::size_t>(n);
    ReadNumbers(Table(node, where), "channel", where, channel, d);
    const std::optional<AngleLimit>& limit = d.limit[channel];
    if (limit && limit->minDeg > limit->maxDeg) {
      throw Rejection{node.source().begin, where + ": min_deg is above max_deg"};
    }
  }
}

void ReadMass(const toml::table& t, RobotDescription& d) {
  for (auto&& [key, node] : t) {
    std::optional<int> box = FigureBoxIndex(key.str());
    if (!box) throw Rejection{key.source().begin, "unknown box name " + Quoted(key.str())};
    // A box without weight would take no part in the balance.
    d.mass[static_cast<std::size_t>(*box)] = Number(node, key.str(), 0, true);
  }
}

}  // namespace

double RobotDescription::RatedDegPerS(int channel) const {
  double seconds = secondsPer60Deg;
  if (channel >= 1 && channel <= kChannels) {
    seconds = channelSecondsPer60Deg[channel].value_or(seconds);
  }
  return 60.0 / seconds;
}

std::string DescriptionError::Text() const {
  // A file that could not be read at all has no place in it to name.
  if (line == 0) return file + ": " + message;
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

std::optional<RobotDescription> ParseRobotDescription(std::string_view text,
                                                      const std::string& fileName,
                                                      DescriptionError& error) {
  error = DescriptionError{fileName, 0, 0, {}};
  if (const std::optional<TomlDepthProblem> deep = TomlTooDeep(text, kMaxKeyParts, kMaxNesting)) {
    error.line = deep->line;
    error.column = deep->column;
    error.message = deep->message;
    return std::nullopt;
  }
  return ReadToml(text, fileName, error, [](const toml::table& root) {
    RobotDescription d;
    for (auto&& [key, node] : root) {
      const std::string_view name = key.str();
      if (name == "channel") {
        ReadChannels(Table(node, name), d);
      } else if (name == "mass") {
        ReadMass(Table(node, name), d);
      } else if (IsNumberTable(name)) {
        ReadNumbers(Table(node, name), name, name, 0, d);
      } else {
        Unknown(key, "");
      }
    }
    return d;
  });
}

std::vector<DescriptionKey> RobotDescriptionKeys() {
  std::vector<DescriptionKey> keys;
  for (const NumberKey& k : kNumberKeys) keys.push_back({k.table, k.key});
  keys.push_back({"collision", "allowed"});
  keys.push_back({"mass", kAnyBoxName});
  return keys;
}

DescriptionRead ReadRobotDescription(const std::string& path, RobotDescription& description,
                                     DescriptionError& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file = fs::u8path(path);
  // Looked at before opening: a FIFO would block the open, a device or a directory has no end.
  const fs::file_status status = fs::status(file, ec);
  if (status.type() == fs::file_type::not_found) return DescriptionRead::Missing;
  auto failed = [&](std::string why) {
    error = DescriptionError{path, 0, 0, std::move(why)};
    return DescriptionRead::Failed;
  };
  if (ec) return failed("cannot be read: " + ec.message());
  if (status.type() == fs::file_type::directory) return failed("is a directory, not a file");
  if (status.type() != fs::file_type::regular) return failed("is not a regular file");
  const std::uintmax_t size = fs::file_size(file, ec);
  if (!ec && size > kRobotDescriptionMaxBytes) {
    return failed(std::to_string(size) + " bytes, more than a robot description can have (" +
                  std::to_string(kRobotDescriptionMaxBytes) + ")");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) return failed("cannot be read");
  // One byte more than allowed tells a file that grew since its size was taken.
  std::string bytes(kRobotDescriptionMaxBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return failed("cannot be read");
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > kRobotDescriptionMaxBytes) {
    return failed("more than a robot description can have (" +
                  std::to_string(kRobotDescriptionMaxBytes) + " bytes)");
  }
  // UTF-8, or Shift-JIS as DEF.INI may be.
  std::optional<RobotDescription> read = ParseRobotDescription(DecodeTextBytes(bytes), path, error);
  if (!read) return DescriptionRead::Failed;
  description = std::move(*read);
  return DescriptionRead::Read;
}

std::string RobotDescriptionBeside(const std::string& defIniPath) {
  const std::filesystem::path folder = std::filesystem::u8path(defIniPath).parent_path();
  const std::u8string joined = (folder / std::string(kRobotDescriptionName)).u8string();
  return std::string(joined.begin(), joined.end());
}

}  // namespace marlu
