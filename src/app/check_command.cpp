// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/check_command.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

#include "analysis/accepted_findings.h"
#include "analysis/file_findings.h"
#include "analysis/finding_text.h"
#include "analysis/motion_check.h"
#include "analysis/robot_description.h"
#include "app/option_values.h"
#include "app/physics_command.h"
#include "app/print.h"
#include "motions/motion_file.h"
#include "motions/motion_player.h"
#include "platform/qt_text_files.h"
#include "render/frame_rate.h"
#include "robot/def_ini.h"
#include "shell/file_places.h"

namespace marlu {
namespace {

// A list of accepted findings is a few lines; anything far larger is not one.
constexpr std::size_t kAcceptedMaxBytes = 1 << 20;

}  // namespace

// Scans from index 1 so the program's path is never taken for an option. A "--" met before any
// "--check" ends the search with false, so in {"sim-marlu", "--", "--check"} the "--check" is a
// file name and the program starts as usual.
bool IsCheckCommand(const std::vector<std::string>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--") return false;
    if (arguments[i] == "--check") return true;
  }
  return false;
}

// Walks the arguments once, in order. The first usage error sets `error` and ends the reading with
// nothing. A valued option seen a second time is such an error, and so is a list without any
// motion file.
std::optional<CheckOptions> ReadCheckOptions(const std::vector<std::string>& args,
                                             std::string& error) {
  CheckOptions o;
  bool options = true;
  bool repeatsSeen = false, defIniSeen = false, robotSeen = false, failOnSeen = false,
       fromSeen = false;
  // Marks the option as seen, setting `error` when it was seen before. The return value is whether
  // `error` is still empty, so the caller stops at the first duplicate.
  auto once = [&](bool& seen, const std::string& name) {
    if (seen) error = name + " is given more than once";
    seen = true;
    return error.empty();
  };
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // After "--" every argument is a file, even "-x.mot". Before it, an empty argument and a lone
    // "-" are files too.
    if (!options || a.empty() || a[0] != '-' || a == "-") {
      o.files.push_back(a);
    } else if (a == "--") {
      options = false;
    } else if (a == "--check") {
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--physics") {
      o.physics = true;
    } else if (Named(a, "--repeats")) {
      if (!once(repeatsSeen, "--repeats")) return std::nullopt;
      std::optional<std::string> v = Value(args, i, "--repeats", error);
      if (!v) return std::nullopt;
      // The loop scroll bar's range.
      if (v->size() != 1 || (*v)[0] < '1' || (*v)[0] > '0' + kMaxRepeats) {
        error = "--repeats takes 1 to " + std::to_string(kMaxRepeats) + ", not \"" + *v + "\"";
        return std::nullopt;
      }
      // The digit's distance from '0' is the count, so "7" gives 7.
      o.repeats = (*v)[0] - '0';
    } else if (Named(a, "--fail-on")) {
      if (!once(failOnSeen, "--fail-on")) return std::nullopt;
      std::optional<std::string> v = Value(args, i, "--fail-on", error);
      if (!v) return std::nullopt;
      if (*v != "error" && *v != "warning") {
        error = "--fail-on takes error or warning, not \"" + *v + "\"";
        return std::nullopt;
      }
      // Only the two values get this far, so "error" leaves failOnWarning false.
      o.failOnWarning = *v == "warning";
    } else if (Named(a, "--from")) {
      if (!once(fromSeen, "--from")) return std::nullopt;
      std::optional<std::string> v = Value(args, i, "--from", error);
      if (!v) return std::nullopt;
      o.from = *v;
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
      // The option is named only up to any "=": "--colour=red" is reported as "unknown option
      // --colour with --check".
      error = "unknown option " + a.substr(0, a.find('=')) + " with --check";
      return std::nullopt;
    }
  }
  // Options alone, as in "sim-marlu --check --json", are a usage error.
  if (o.files.empty()) {
    error = "--check needs at least one motion file";
    return std::nullopt;
  }
  return o;
}

// Order of work: options, DEF.INI, robot description, optional start pose, then each file. A bad
// option, table or pose file ends the run with kCheckFailed at once. A failed robot description or
// accepted-findings file only raises the status, and checking goes on. The result is the worst
// status of all.
std::optional<int> RunCheckCommand(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (!IsCheckCommand(args)) return std::nullopt;
  // Qt Core alone: the program's folder and the text files' decoding, no display.
  QCoreApplication app(argc, argv);
  std::string error;
  std::optional<CheckOptions> options = ReadCheckOptions(args, error);
  if (!options) {
    // One line, as for the program's other usage errors.
    Print(stderr, "sim-marlu: " + error + " (see sim-marlu --help)\n");
    return kCheckFailed;
  }
  // The program's folder is where UserFilePlaces and QtTextFiles look for their files; only
  // QCoreApplication can report it.
  const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
  QtTextFiles files(programFolder);
  int status = 0;

  // The table the window would read.
  const FilePlaces places = UserFilePlaces(programFolder);
  std::string defIni = FindDefIni(places, options->defIni);
  // When no candidate exists and there are several, the user is told all of them. With one
  // candidate, that one is tried below, and its failure is reported as unreadable.
  if (defIni.empty() && places.defIniPlaces.size() > 1) {
    Print(stderr, "sim-marlu: DEF.INI: none of " + PlacesText(places.defIniPlaces, " or ") +
                      " exists (--def-ini PATH names one)\n");
    return kCheckFailed;
  }
  if (defIni.empty()) defIni = places.defIniPlaces.front();
  ChannelTable table;
  // A file that does not exist is not read, so `ini` stays empty and the unreadable branch reports
  // it.
  std::optional<std::string> defText =
      files.Exists(defIni) ? files.ReadText(defIni, kDefIniMaxBytes) : std::nullopt;
  std::string english;
  std::optional<DefIni> ini;
  if (defText) ini = ParseDefIni(*defText, table, error, defIni, &english);
  if (!ini) {
    const std::string why = UnreadableReason(defIni, kDefIniMaxBytes, "a channel table");
    // If the text was read but did not parse, the parser's English message is printed. Otherwise
    // UnreadableReason is used, or "cannot be read" when it gives no reason.
    Print(stderr, "sim-marlu: " +
                      (defText ? english : defIni + ": " + (why.empty() ? "cannot be read" : why)) +
                      "\n");
    return kCheckFailed;
  }
  // Notes are printed as warnings and leave the status untouched.
  for (const std::string& note : ini->notes) Print(stderr, "sim-marlu: warning: " + note + "\n");

  RobotDescription description;
  DescriptionError descriptionError;
  const std::string robot =
      options->robot.empty() ? RobotDescriptionBeside(defIni) : options->robot;
  switch (ReadRobotDescription(robot, description, descriptionError)) {
    case DescriptionRead::Missing:
      // A missing robot.toml beside DEF.INI is silent. A missing file named by --robot fails the
      // run, although checking still goes on.
      if (!options->robot.empty()) {
        Print(stderr, "sim-marlu: " + robot + ": no such file\n");
        status = kCheckFailed;
      }
      break;
    case DescriptionRead::Failed:
      // The files are still checked, with the defaults.
      Print(stderr, "sim-marlu: " + descriptionError.Text() + "\n");
      status = kCheckFailed;
      break;
    case DescriptionRead::Read:
      break;
  }
  // Built even after a failed read, from `description` as the read left it, together with the
  // table's neutral positions.
  const PostureModel model(std::move(description), table.NeutralPos);

  if (options->physics && !PhysicsAvailable()) {
    Print(stderr, std::string("sim-marlu: ") + kPhysicsNotAvailable + "\n");
    return kCheckFailed;
  }
  std::vector<PhysicsCheckFile> physicsFiles;
  // The pose the motions continue from: the one row of a pose file, as the player would send it.
  std::optional<ChannelPositions> start;
  if (!options->from.empty()) {
    std::optional<std::string> text =
        files.Exists(options->from) ? files.ReadText(options->from) : std::nullopt;
    const MotionTable pose = text ? ReadMotionTable(*text) : MotionTable{};
    // The pose file must read as exactly one row whose first row has a pose. A two-row file, or
    // one whose first line is no motion line, ends the run with kCheckFailed.
    if (!text || pose[0].pose.empty() || RowsRead(pose) != 1) {
      Print(stderr, "sim-marlu: --from " + options->from +
                        (!text ? ": cannot be read\n" : ": not a pose file of one motion line\n"));
      return kCheckFailed;
    }
    // The row passes through the channel table, and its targets are the pose that every file
    // starts from. Both checks take it by pointer, where null means the home pose.
    start = TargetsOf(ConvMotionLine(table, pose[0].pose));
  }

  std::vector<CheckedFile> checked;
  for (const std::string& path : options->files) {
    CheckedFile file{path, {}, 0, {}};
    std::optional<std::string> text =
        files.Exists(path) ? files.ReadText(path, kMotionFileMaxBytes) : std::nullopt;
    const MotionTable motions = text ? ReadMotionTable(*text) : MotionTable{};
    // An unreadable file, or one whose first line is no motion line, is not checked. It gets
    // kCheckFailed, a message kept in `error` for the JSON report, and an English line on the
    // standard error.
    if (!text || motions[0].pose.empty()) {
      const std::string why =
          text ? std::string() : UnreadableReason(path, kMotionFileMaxBytes, "a motion file");
      file.error = text ? "1 行目が動作行ではありません" : "読めません";
      Print(stderr, "sim-marlu: " + path +
                        (text ? ":1: not a motion line\n"
                              : ": " + (why.empty() ? std::string("cannot be read") : why) + "\n"));
      file.status = kCheckFailed;
    } else if (options->physics) {
      // The file is only collected here. `continue` skips the status and `checked` steps, so only
      // the physics run reports it.
      physicsFiles.push_back(PhysicsCheckFile{path, motions});
      continue;
    } else {
      file.check = CheckMotionTable(model, table, motions, options->repeats, kUsualFrameHz,
                                    start ? &*start : nullptr);
      std::vector<RowFinding> reading = ReadingFindings(*text, motions);
      // The reading findings are merged first. The stable sort then orders everything by row, then
      // by kind, and keeps equal pairs in the order they were found: row 2 comes before row 3 kind
      // 2, which comes before row 3 kind 5.
      file.check.findings.insert(file.check.findings.end(), reading.begin(), reading.end());
      std::stable_sort(file.check.findings.begin(), file.check.findings.end(),
                       [](const RowFinding& a, const RowFinding& b) {
                         return a.row != b.row ? a.row < b.row : a.finding.kind < b.finding.kind;
                       });
      const std::string sidecar = AcceptedFindingsPath(path);
      // The accepted findings live beside the motion file and are read only when present, up to
      // kAcceptedMaxBytes.
      if (files.Exists(sidecar)) {
        std::optional<std::string> accepted = files.ReadText(sidecar, kAcceptedMaxBytes);
        DescriptionError acceptError;
        std::optional<std::vector<AcceptedFinding>> list =
            accepted ? ParseAcceptedFindings(*accepted, sidecar, acceptError) : std::nullopt;
        if (list) {
          // An entry that names nothing is said, so that it does not linger unnoticed.
          for (const AcceptedFinding& a : ApplyAccepted(*list, file.check)) {
            Print(stderr, "sim-marlu: " + sidecar + ": line " + std::to_string(a.line) + " " +
                              std::string(FindingKindName(a.kind)) +
                              ": no such finding to accept\n");
          }
        } else {
          // The findings still stand, none accepted.
          Print(stderr, "sim-marlu: " +
                            (accepted ? acceptError.Text()
                                      : sidecar + ": cannot be read, or is larger than 1 MiB") +
                            "\n");
          // A broken sidecar fails the file with kCheckFailed, but its findings are still judged
          // and printed, none of them accepted.
          file.status = kCheckFailed;
        }
      }
      for (const RowFinding& r : file.check.findings) {
        if (r.accepted) continue;
        // Only unaccepted findings count: an error, or with --fail-on warning any finding.
        // std::max keeps an earlier kCheckFailed from being lowered.
        if (SeverityOf(r.finding) == Severity::Error || options->failOnWarning) {
          file.status = std::max(file.status, kCheckFound);
        }
      }
      // Text is printed per file as soon as that file is checked. JSON waits for all files.
      if (!options->json) Print(stdout, CheckFileText(file.path, file.check));
    }
    // The worst so far wins: files with statuses 1 and 2 give 2.
    status = std::max(status, file.status);
    checked.push_back(std::move(file));
  }
  if (options->physics) {
    const int physicsStatus =
        RunPhysicsCheck(table, model.Description(), physicsFiles, options->repeats, options->json,
                        options->failOnWarning, start ? &*start : nullptr);
    // The physics status stands unless something before it failed with kCheckFailed. A failed
    // robot description plus physics findings still gives kCheckFailed.
    return status == kCheckFailed ? kCheckFailed : physicsStatus;
  }
  // One document covers every checked file, including those that failed to read.
  if (options->json) Print(stdout, CheckJson(checked));
  return status;
}

}  // namespace marlu
