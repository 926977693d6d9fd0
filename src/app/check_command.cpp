// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/check_command.h"

#include <QCoreApplication>
#include <cstdio>

#include "analysis/finding_text.h"
#include "analysis/motion_check.h"
#include "analysis/robot_description.h"
#include "link/motion_file.h"
#include "platform/qt_text_files.h"
#include "robot/def_ini.h"

namespace marlu {
namespace {

constexpr int kFound = 1;
constexpr int kFailed = 2;
// The frame clock of the check: a display's usual rate.
constexpr double kCheckFrameHz = 60;

constexpr const char* kUsage =
    "usage: sim-marlu --check [--json] [--repeats N] [--def-ini PATH] [--robot PATH] FILE...\n";

void Print(std::FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  std::fflush(stream);
}

// "--name VALUE" or "--name=VALUE" at `i`; advances `i` past what it took.
std::optional<std::string> Value(const std::vector<std::string>& args, std::size_t& i,
                                 const std::string& name, std::string& error) {
  const std::string& a = args[i];
  if (a == name) {
    if (i + 1 >= args.size()) {
      error = name + " needs a value";
      return std::nullopt;
    }
    ++i;
  }
  std::string value = a == name ? args[i] : a.substr(name.size() + 1);
  if (value.empty()) {
    error = name + " needs a value";
    return std::nullopt;
  }
  return value;
}

bool Named(const std::string& arg, const std::string& name) {
  return arg == name || arg.rfind(name + "=", 0) == 0;
}

}  // namespace

bool IsCheckCommand(const std::vector<std::string>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--") return false;
    if (arguments[i] == "--check") return true;
  }
  return false;
}

std::optional<CheckOptions> ReadCheckOptions(const std::vector<std::string>& args,
                                             std::string& error) {
  CheckOptions o;
  bool options = true;
  bool repeatsSeen = false, defIniSeen = false, robotSeen = false;
  auto once = [&](bool& seen, const std::string& name) {
    if (seen) error = name + " is given more than once";
    seen = true;
    return error.empty();
  };
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options || a.empty() || a[0] != '-' || a == "-") {
      o.files.push_back(a);
    } else if (a == "--") {
      options = false;
    } else if (a == "--check") {
    } else if (a == "--json") {
      o.json = true;
    } else if (Named(a, "--repeats")) {
      if (!once(repeatsSeen, "--repeats")) return std::nullopt;
      std::optional<std::string> v = Value(args, i, "--repeats", error);
      if (!v) return std::nullopt;
      // The loop scroll bar's range.
      if (v->size() != 1 || (*v)[0] < '1' || (*v)[0] > '9') {
        error = "--repeats takes 1 to 9, not \"" + *v + "\"";
        return std::nullopt;
      }
      o.repeats = (*v)[0] - '0';
    } else if (Named(a, "--def-ini")) {
      if (!once(defIniSeen, "--def-ini")) return std::nullopt;
      std::optional<std::string> v = Value(args, i, "--def-ini", error);
      if (!v) return std::nullopt;
      o.defIni = *v;
    } else if (Named(a, "--robot")) {
      if (!once(robotSeen, "--robot")) return std::nullopt;
      std::optional<std::string> v = Value(args, i, "--robot", error);
      if (!v) return std::nullopt;
      o.robot = *v;
    } else {
      error = "unknown option \"" + a + "\" with --check";
      return std::nullopt;
    }
  }
  if (o.files.empty()) {
    error = "--check needs at least one motion file";
    return std::nullopt;
  }
  return o;
}

std::optional<int> RunCheckCommand(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (!IsCheckCommand(args)) return std::nullopt;
  // Qt Core alone: the program's folder and the text files' decoding, no display.
  QCoreApplication app(argc, argv);
  std::string error;
  std::optional<CheckOptions> options = ReadCheckOptions(args, error);
  if (!options) {
    Print(stderr, "sim-marlu: " + error + "\n" + kUsage);
    return kFailed;
  }
  QtTextFiles files(QCoreApplication::applicationDirPath().toStdString());
  int status = 0;

  ChannelTable table;
  const std::string defIni =
      options->defIni.empty() ? files.InProgramFolder(kDefIniName) : options->defIni;
  std::optional<std::string> defText = files.ReadText(defIni, kDefIniMaxBytes);
  std::string english;
  std::optional<DefIni> ini;
  if (defText) ini = ParseDefIni(*defText, table, error, defIni, &english);
  if (!ini) {
    const std::string why = UnreadableReason(defIni, kDefIniMaxBytes, "a channel table");
    Print(stderr, "sim-marlu: " +
                      (defText ? english : defIni + ": " + (why.empty() ? "cannot be read" : why)) +
                      "\n");
    return kFailed;
  }
  for (const std::string& note : ini->notes) Print(stderr, "sim-marlu: warning: " + note + "\n");

  RobotDescription description;
  DescriptionError descriptionError;
  const std::string robot =
      options->robot.empty() ? RobotDescriptionBeside(defIni) : options->robot;
  switch (ReadRobotDescription(robot, description, descriptionError)) {
    case DescriptionRead::Missing:
      if (!options->robot.empty()) {
        Print(stderr, "sim-marlu: " + robot + ": no such file\n");
        status = kFailed;
      }
      break;
    case DescriptionRead::Failed:
      // The files are still checked, with the defaults.
      Print(stderr, "sim-marlu: " + descriptionError.Text() + "\n");
      status = kFailed;
      break;
    case DescriptionRead::Read:
      break;
  }
  const PostureModel model(std::move(description), table.NeutralPos);

  std::vector<CheckedFile> checked;
  bool found = false;
  for (const std::string& path : options->files) {
    std::optional<std::string> text =
        files.Exists(path) ? files.ReadText(path, kMotionFileMaxBytes) : std::nullopt;
    if (!text) {
      std::string why = UnreadableReason(path, kMotionFileMaxBytes, "a motion file");
      Print(stderr, "sim-marlu: " + path + ": " + (why.empty() ? "cannot be read" : why) + "\n");
      status = kFailed;
      continue;
    }
    const MotionTable motions = ReadMotionTable(*text);
    if (motions[0].pose.empty()) {
      Print(stderr, "sim-marlu: " + path + ":1: not a motion line\n");
      status = kFailed;
      continue;
    }
    CheckedFile file{path,
                     CheckMotionTable(model, table, motions, options->repeats, kCheckFrameHz)};
    found = found || !file.check.findings.empty();
    if (!options->json) Print(stdout, CheckFileText(file.path, file.check));
    checked.push_back(std::move(file));
  }
  if (options->json) Print(stdout, CheckJson(checked));
  if (status == 0 && found) status = kFound;
  return status;
}

}  // namespace marlu
