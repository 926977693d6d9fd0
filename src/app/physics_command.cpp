// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/physics_command.h"

#include <QCoreApplication>
#include <cstdio>

#include "app/option_values.h"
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

// One line, as for the program's other usage errors.
constexpr const char* kSeeHelp = " (see sim-marlu --help)\n";

}  // namespace

// Decided when the program is built: the value is nonzero only when the physics code is compiled
// in, so the answer never changes while it runs.
bool PhysicsAvailable() { return MARLU_HAVE_PHYSICS != 0; }

int RunPhysicsCheck(const ChannelTable& table, const RobotDescription& description,
                    const std::vector<PhysicsCheckFile>& files, int repeats, bool json,
                    bool failOnWarning, const ChannelPositions* start) {
#if MARLU_HAVE_PHYSICS
  std::string error;
  // One model serves every file. It is made from the robot description and the table's neutral
  // positions, and if it cannot be made the check ends with status 2 before any file is played.
  const std::unique_ptr<PhysicsModel> model =
      PhysicsModel::Make(PostureModel(description, table.NeutralPos), error);
  if (!model) {
    Print(stderr, "sim-marlu: " + error + "\n");
    return kCheckFailed;
  }
  std::vector<PhysicsCheckedFile> checked;
  bool found = false;
  for (const PhysicsCheckFile& file : files) {
    PhysicsCheckedFile result{file.path,
                              CheckMotionPhysics(*model, table, file.motions, repeats, start)};
    for (const PhysicsFinding& f : result.check.findings) {
      // The flag stays set across files. With two files, the first with only a warning and the
      // second with nothing, the result is 0, or 1 with `failOnWarning`. Any error finding gives 1
      // either way.
      found = found || failOnWarning || PhysicsIsError(f.kind);
    }
    // Text is printed file by file as each is checked; JSON is gathered and printed once after the
    // last file, as a single document.
    if (!json) Print(stdout, PhysicsCheckText(result.path, result.check));
    checked.push_back(std::move(result));
  }
  if (json) Print(stdout, PhysicsCheckJson(checked));
  return found ? kCheckFound : 0;
#else
  (void)table;
  (void)description;
  (void)files;
  (void)repeats;
  (void)json;
  (void)failOnWarning;
  (void)start;
  Print(stderr, std::string("sim-marlu: ") + kPhysicsNotAvailable + "\n");
  return kCheckFailed;
#endif
}

std::optional<int> RunExportCommand(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  bool asked = false;
  // This first pass stops at "--" and only looks for an export option. Without one, the caller
  // gets nothing back and reads the command line its own way.
  for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
    asked = asked || Named(args[i], "--export-mjcf") || Named(args[i], "--export-urdf");
  }
  if (!asked) return std::nullopt;
  std::string format, out, defIni, robot;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string name;
    // `Named` accepts the bare option or one followed by "=", so both "--robot PATH" and
    // "--robot=PATH" select "--robot" here.
    for (const char* n : {"--export-mjcf", "--export-urdf", "--def-ini", "--robot"}) {
      if (Named(a, n)) name = n;
    }
    std::string* into = name == "--export-mjcf" || name == "--export-urdf" ? &out
                        : name == "--def-ini"                              ? &defIni
                        : name == "--robot"                                ? &robot
                                                                           : nullptr;
    std::string error;
    std::optional<std::string> value;
    if (into == nullptr) {
      // The message names the export seen so far, or --export-mjcf before any, so an unknown
      // option given first reads "with --export-mjcf".
      error = "unknown option \"" + a + "\" with " + (format.empty() ? "--export-mjcf" : format);
    } else if (!into->empty()) {
      error = name + " is given more than once";
    } else {
      // `Value` may move `i` onto the separate value argument, so the loop then continues after
      // it.
      value = Value(args, i, name, error);
    }
    // Every error branch leaves `value` empty, so each one ends the run here with status 2.
    if (!value) {
      Print(stderr, "sim-marlu: " + error + kSeeHelp);
      return kCheckFailed;
    }
    // A second export is "given more than once" above: one export at a time.
    if (into == &out) format = name;
    *into = *value;
  }
#if MARLU_HAVE_PHYSICS
  // The application is created only after the options are read, so a usage error never starts Qt;
  // it is needed for the program's folder.
  QCoreApplication app(argc, argv);
  const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
  QtTextFiles files(programFolder);
  ChannelTable table;
  // The table the window and --check would read.
  const FilePlaces places = UserFilePlaces(programFolder);
  const std::string given = defIni;
  // Empty means no table was found, whether one was named with --def-ini or searched for in the
  // usual places.
  defIni = FindDefIni(places, given);
  if (defIni.empty()) {
    Print(stderr, "sim-marlu: DEF.INI: none of " + PlacesText(places.defIniPlaces, " or ") +
                      " exists (--def-ini PATH names one)\n");
    return kCheckFailed;
  }
  std::optional<std::string> defText =
      files.Exists(defIni) ? files.ReadText(defIni, kDefIniMaxBytes) : std::nullopt;
  std::string error, english;
  // A missing or unreadable file has no text; text that does not parse reports the parser's
  // English message instead.
  if (!defText || !ParseDefIni(*defText, table, error, defIni, &english)) {
    const std::string why = UnreadableReason(defIni, kDefIniMaxBytes, "a channel table");
    Print(stderr, "sim-marlu: " +
                      (defText ? english : defIni + ": " + (why.empty() ? "cannot be read" : why)) +
                      "\n");
    return kCheckFailed;
  }
  RobotDescription description;
  DescriptionError descriptionError;
  const bool named = !robot.empty();
  // Without --robot, a missing description beside DEF.INI is no error and the empty description is
  // used. A missing file named on the command line ends the run.
  if (!named) robot = RobotDescriptionBeside(defIni);
  switch (ReadRobotDescription(robot, description, descriptionError)) {
    case DescriptionRead::Missing:
      if (named) {
        Print(stderr, "sim-marlu: " + robot + ": no such file\n");
        return kCheckFailed;
      }
      break;
    case DescriptionRead::Failed:
      Print(stderr, "sim-marlu: " + descriptionError.Text() + "\n");
      return kCheckFailed;
    case DescriptionRead::Read:
      break;
  }
  const PostureModel posture(description, table.NeutralPos);
  std::string text;
  if (format == "--export-mjcf") {
    // Made and loaded once, so that a model MuJoCo refuses is not written.
    if (!PhysicsModel::Make(posture, error)) {
      Print(stderr, "sim-marlu: " + error + "\n");
      return kCheckFailed;
    }
    text = MakeMjcf(posture);
  } else {
    // A URDF is written without being loaded first.
    text = MakeUrdf(posture);
  }
  // Written beside and renamed over, never through a link planted at the name.
  if (!files.WriteReplacing(out, text)) {
    Print(stderr, "sim-marlu: " + out + ": cannot be written: " + files.LastWriteError() + "\n");
    return kCheckFailed;
  }
  return 0;
#else
  // Option errors were reported above even in this build; only a valid export request reaches this
  // message.
  Print(stderr, std::string("sim-marlu: ") + kPhysicsNotAvailable + "\n");
  return kCheckFailed;
#endif
}

}  // namespace marlu
