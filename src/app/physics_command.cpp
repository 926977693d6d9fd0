// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/physics_command.h"

#include <QCoreApplication>
#include <cstdio>

#include "app/print.h"
#include "platform/qt_text_files.h"
#include "robot/def_ini.h"
#include "shell/file_places.h"
#if MARLU_HAVE_PHYSICS
#include "physics/physics_check.h"
#include "physics/physics_model.h"
#include "physics/physics_text.h"
#endif

namespace marlu {
namespace {

constexpr int kFound = 1;
constexpr int kFailed = 2;

// One line, as for the program's other usage errors.
constexpr const char* kSeeHelp = " (see sim-marlu --help)\n";

}  // namespace

bool PhysicsAvailable() { return MARLU_HAVE_PHYSICS != 0; }

int RunPhysicsCheck(const ChannelTable& table, const RobotDescription& description,
                    const std::vector<PhysicsCheckFile>& files, int repeats, bool json,
                    bool failOnWarning, const ChannelPositions* start) {
#if MARLU_HAVE_PHYSICS
  std::string error;
  const std::unique_ptr<PhysicsModel> model =
      PhysicsModel::Make(PostureModel(description, table.NeutralPos), error);
  if (!model) {
    Print(stderr, "sim-marlu: " + error + "\n");
    return kFailed;
  }
  std::vector<PhysicsCheckedFile> checked;
  bool found = false;
  for (const PhysicsCheckFile& file : files) {
    PhysicsCheckedFile result{file.path,
                              CheckMotionPhysics(*model, table, file.motions, repeats, start)};
    for (const PhysicsFinding& f : result.check.findings) {
      found = found || failOnWarning || PhysicsIsError(f.kind);
    }
    if (!json) Print(stdout, PhysicsCheckText(result.path, result.check));
    checked.push_back(std::move(result));
  }
  if (json) Print(stdout, PhysicsCheckJson(checked));
  return found ? kFound : 0;
#else
  (void)table;
  (void)description;
  (void)files;
  (void)repeats;
  (void)json;
  (void)failOnWarning;
  (void)start;
  Print(stderr, std::string("sim-marlu: ") + kPhysicsNotAvailable + "\n");
  return kFailed;
#endif
}

std::optional<int> RunExportCommand(int argc, char** argv) {
  // "--name=VALUE" reads as "--name VALUE".
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    const std::size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    if (i > 0 && a.rfind("--", 0) == 0 && eq != std::string::npos &&
        (name == "--export-mjcf" || name == "--export-urdf" || name == "--def-ini" ||
         name == "--robot")) {
      args.push_back(name);
      args.push_back(a.substr(eq + 1));
    } else {
      args.push_back(a);
    }
  }
  std::string format, out, defIni, robot;
  bool asked = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--") break;
    if (args[i] == "--export-mjcf" || args[i] == "--export-urdf") asked = true;
  }
  if (!asked) return std::nullopt;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* into = a == "--export-mjcf" || a == "--export-urdf" ? &out
                        : a == "--def-ini"                           ? &defIni
                        : a == "--robot"                             ? &robot
                                                                     : nullptr;
    if (!into || i + 1 >= args.size() || !into->empty() || args[i + 1].empty()) {
      Print(stderr, "sim-marlu: " +
                        (into ? a + (into->empty() ? " needs a value" : " is given more than once")
                              : "unknown option \"" + a + "\" with " +
                                    (format.empty() ? "--export-mjcf" : format)) +
                        kSeeHelp);
      return kFailed;
    }
    if (into == &out) {
      if (!format.empty()) {
        Print(stderr, "sim-marlu: one export at a time" + std::string(kSeeHelp));
        return kFailed;
      }
      format = a;
    }
    *into = args[++i];
  }
#if MARLU_HAVE_PHYSICS
  QCoreApplication app(argc, argv);
  const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
  QtTextFiles files(programFolder);
  ChannelTable table;
  // The table the window and --check would read.
  const FilePlaces places = UserFilePlaces(programFolder);
  const std::string given = defIni;
  defIni = FindDefIni(places, given);
  if (defIni.empty()) {
    Print(stderr, "sim-marlu: DEF.INI: none of " + PlacesText(places.defIniPlaces, " or ") +
                      " exists (--def-ini PATH names one)\n");
    return kFailed;
  }
  std::optional<std::string> defText =
      files.Exists(defIni) ? files.ReadText(defIni, kDefIniMaxBytes) : std::nullopt;
  std::string error, english;
  if (!defText || !ParseDefIni(*defText, table, error, defIni, &english)) {
    const std::string why = UnreadableReason(defIni, kDefIniMaxBytes, "a channel table");
    Print(stderr, "sim-marlu: " +
                      (defText ? english : defIni + ": " + (why.empty() ? "cannot be read" : why)) +
                      "\n");
    return kFailed;
  }
  RobotDescription description;
  DescriptionError descriptionError;
  const bool named = !robot.empty();
  if (!named) robot = RobotDescriptionBeside(defIni);
  switch (ReadRobotDescription(robot, description, descriptionError)) {
    case DescriptionRead::Missing:
      if (named) {
        Print(stderr, "sim-marlu: " + robot + ": no such file\n");
        return kFailed;
      }
      break;
    case DescriptionRead::Failed:
      Print(stderr, "sim-marlu: " + descriptionError.Text() + "\n");
      return kFailed;
    case DescriptionRead::Read:
      break;
  }
  const PostureModel posture(description, table.NeutralPos);
  std::string text;
  if (format == "--export-mjcf") {
    // Made and loaded once, so that a model MuJoCo refuses is not written.
    if (!PhysicsModel::Make(posture, error)) {
      Print(stderr, "sim-marlu: " + error + "\n");
      return kFailed;
    }
    text = MakeMjcf(posture);
  } else {
    text = MakeUrdf(posture);
  }
  // Written beside and renamed over, never through a link planted at the name.
  if (!files.WriteReplacing(out, text)) {
    Print(stderr, "sim-marlu: " + out + ": cannot be written: " + files.LastWriteError() + "\n");
    return kFailed;
  }
  return 0;
#else
  Print(stderr, std::string("sim-marlu: ") + kPhysicsNotAvailable + "\n");
  return kFailed;
#endif
}

}  // namespace marlu
