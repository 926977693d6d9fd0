// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/robot_description.h"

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

void ReadBalance(const toml::table& t, RobotDescription& d) {
  for (auto&& [key, node] : t) {
    if (key == "warning_margin") {
      d.warningMargin = Number(node, key.str(), 0, false);
    } else if (key == "floor_tolerance") {
      d.floorTolerance = Number(node, key.str(), 0, false);
    } else if (key == "tip_deg") {
      d.tipDeg = Number(node, key.str(), 0, false);
    } else if (key == "lean_deg") {
      d.leanDeg = Number(node, key.str(), 0, false);
    } else {
      Unknown(key, "balance");
    }
  }
}

void ReadCollision(const toml::table& t, RobotDescription& d) {
  for (auto&& [key, node] : t) {
    if (key == "tolerance") {
      d.collisionTolerance = Number(node, key.str(), 0, false);
    } else if (key == "allowed") {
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
    } else {
      Unknown(key, "collision");
    }
  }
}

void ReadServo(const toml::table& t, RobotDescription& d) {
  for (auto&& [key, node] : t) {
    if (key == "seconds_per_60deg") {
      d.secondsPer60Deg = Number(node, key.str(), 0, true);
    } else {
      Unknown(key, "servo");
    }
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
    std::optional<AngleLimit> limit;
    for (auto&& [field, value] : Table(node, where)) {
      if (field == "seconds_per_60deg") {
        d.channelSecondsPer60Deg[static_cast<std::size_t>(n)] = Number(value, field.str(), 0, true);
      } else if (field == "min_deg") {
        if (!limit) limit = AngleLimit{};
        limit->minDeg = Angle(value, field.str());
      } else if (field == "max_deg") {
        if (!limit) limit = AngleLimit{};
        limit->maxDeg = Angle(value, field.str());
      } else {
        Unknown(field, where);
      }
    }
    if (limit && limit->minDeg > limit->maxDeg) {
      throw Rejection{node.source().begin, where + ": min_deg is above max_deg"};
    }
    if (limit) d.limit[static_cast<std::size_t>(n)] = limit;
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

// The bounds keep the simulation meaningful and stable: a time step above 10 ms lets the stiff
// servos ring, a robot of zero size or mass has no dynamics.
void ReadPhysics(const toml::table& t, RobotDescription& d) {
  PhysicsDescription& p = d.physics;
  for (auto&& [key, node] : t) {
    const std::string_view k = key.str();
    if (k == "height_m") {
      p.heightM = Between(node, k, 0.01, 10);
    } else if (k == "total_mass_kg") {
      p.totalMassKg = Between(node, k, 0.01, 1000);
    } else if (k == "stall_torque_nm") {
      p.stallTorqueNm = Between(node, k, 0.001, 1000);
    } else if (k == "stiffness_nm_per_rad") {
      p.stiffnessNmPerRad = Between(node, k, 0.001, 1e5);
    } else if (k == "damping_nms_per_rad") {
      p.dampingNmsPerRad = Between(node, k, 0, 1e4);
    } else if (k == "rotor_inertia_kgm2") {
      p.rotorInertiaKgM2 = Between(node, k, 1e-7, 1);
    } else if (k == "sole_friction") {
      p.soleFriction = Between(node, k, 0, 10);
    } else if (k == "time_step_s") {
      p.timeStepS = Between(node, k, 1e-4, 0.01);
    } else if (k == "tip_deg") {
      p.tipDeg = Between(node, k, 0.1, 89);
    } else if (k == "fall_deg") {
      p.fallDeg = Between(node, k, 1, 90);
    } else if (k == "slip_mm") {
      p.slipMm = Between(node, k, 0.1, 1000);
    } else if (k == "overload_ms") {
      p.overloadMs = Between(node, k, 1, 1e6);
    } else {
      Unknown(key, "physics");
    }
  }
}

}  // namespace

double RobotDescription::RatedDegPerS(int channel) const {
  double seconds = secondsPer60Deg;
  if (channel >= 1 && channel <= kChannels) {
    seconds = channelSecondsPer60Deg[static_cast<std::size_t>(channel)].value_or(seconds);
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
      if (key == "balance") {
        ReadBalance(Table(node, key.str()), d);
      } else if (key == "collision") {
        ReadCollision(Table(node, key.str()), d);
      } else if (key == "servo") {
        ReadServo(Table(node, key.str()), d);
      } else if (key == "channel") {
        ReadChannels(Table(node, key.str()), d);
      } else if (key == "mass") {
        ReadMass(Table(node, key.str()), d);
      } else if (key == "physics") {
        ReadPhysics(Table(node, key.str()), d);
      } else {
        Unknown(key, "");
      }
    }
    return d;
  });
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
