// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <optional>

#include "endpoints/endpoint_name.h"
#include "platform/qt_toolkit.h"
#include "platform/qt_utf8.h"

namespace marlu {
namespace {

std::string UsageError(const QCommandLineParser& parser, const std::string& message) {
  return "sim-marlu: " + message + "\n\n" + parser.helpText().toStdString();
}

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments) {
  // Each option: its names, what it does, and the name of its value in the help.
  const QCommandLineOption link(
      QStringLiteral("link"),
      QStringLiteral("Open the link at start-up on ENDPOINT, as a choice in the COM list would: ") +
          Q(kEndpointForms) +
          QStringLiteral(". The first line on the standard output then says where to connect: "
                         "\"link: /dev/pts/N\", \"link: tcp:127.0.0.1:PORT\"."),
      QStringLiteral("ENDPOINT"));
  const QCommandLineOption defIni(
      QStringLiteral("def-ini"),
      QStringLiteral("Read the channel table from PATH instead of the DEF.INI in the program's "
                     "folder."),
      QStringLiteral("PATH"));
  const QCommandLineOption robot(
      QStringLiteral("robot"),
      QStringLiteral("Read the robot description for the posture checks from PATH instead of the "
                     "robot.toml beside DEF.INI."),
      QStringLiteral("PATH"));
  const QCommandLineOption log(
      QStringLiteral("log"),
      QStringLiteral("Write a transcript of the link to FILE (- for the standard output): one "
                     "record per received line and per reply."),
      QStringLiteral("FILE"));
  const QCommandLineOption record(
      QStringLiteral("record"),
      QStringLiteral("Record every pose line the robot accepts (from the link or a motion file) "
                     "as a row of a motion file, and write it to FILE when the program ends."),
      QStringLiteral("FILE"));
  const QCommandLineOption edit(
      QStringLiteral("edit"),
      QStringLiteral("Open FILE in the motion editor at start-up (a new file when none is there)."),
      QStringLiteral("FILE"));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and end."));
  const QCommandLineOption version(QStringLiteral("version"),
                                   QStringLiteral("Show the version and end."));
  // Handled before everything else (app/check_command.h); listed here for the help alone.
  const QCommandLineOption check(
      QStringLiteral("check"),
      QStringLiteral("sim-marlu --check [--json] [--physics] [--repeats N] [--def-ini PATH] "
                     "[--robot PATH] "
                     "FILE...: play motion files with no window and report, frame by frame, "
                     "where the real robot would tip, collide with itself or exceed its servos' "
                     "speed or range. Exit status 0: nothing found, 1: findings, 2: a file "
                     "unreadable or an option wrong. With --physics, the robot plays them under "
                     "gravity instead and the report says where it falls, tips, slips or "
                     "strains a servo."));
  const QCommandLineOption exportMjcf(
      QStringLiteral("export-mjcf"),
      QStringLiteral("Write the physics model of the robot to FILE in MuJoCo's format, and end."),
      QStringLiteral("FILE"));
  const QCommandLineOption exportUrdf(
      QStringLiteral("export-urdf"),
      QStringLiteral("Write the robot's kinematic tree with its boxes, masses, axes and limits to "
                     "FILE as URDF, and end."),
      QStringLiteral("FILE"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Simulator of a 24-channel humanoid robot that answers pose command lines on a "
      "serial link.\nWithout a display, a run with --link takes Qt's offscreen platform by "
      "itself; the window runs unseen with QT_QPA_PLATFORM=offscreen (or -platform offscreen). "
      "SIGINT, SIGTERM and SIGHUP end it as closing its window does, with status 0."));
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const QCommandLineOption* option : {&link, &defIni, &robot, &log, &record, &check,
                                           &exportMjcf, &exportUrdf, &edit, &help, &version}) {
    parser.addOption(*option);
  }

  CommandLine result;
  auto fail = [&](const std::string& message) {
    result.exitStatus = kUsageError;
    result.err = UsageError(parser, message);
    return result;
  };
  if (!parser.parse(arguments)) return fail(parser.errorText().toStdString());
  if (parser.isSet(help)) {
    result.exitStatus = 0;
    result.out = parser.helpText().toStdString();
    return result;
  }
  if (parser.isSet(version)) {
    result.exitStatus = 0;
    result.out = std::string(kProgramTitle) + " " + MARLU_VERSION + "\n";
    return result;
  }
  if (!parser.positionalArguments().isEmpty()) {
    return fail("unexpected argument \"" + parser.positionalArguments().first().toStdString() +
                "\"");
  }
  // One value per option: a second one would silently win.
  for (const QCommandLineOption* option : {&link, &defIni, &robot, &log, &record, &edit}) {
    const QStringList values = parser.values(*option);
    const std::string name = "--" + option->names().first().toStdString();
    if (values.size() > 1) return fail(name + " is given more than once");
    if (values.size() == 1 && values.first().isEmpty()) return fail(name + " needs a value");
  }

  Options& o = result.options;
  o.link = parser.value(link).toStdString();
  if (!o.link.empty()) {
    std::string error;
    if (!ParseEndpoint(o.link, error)) return fail(error);
  }
  // Relative paths are the user's, from where the program was started.
  const auto path = [&parser](const QCommandLineOption& option) {
    return parser.isSet(option) ? QFileInfo(parser.value(option)).absoluteFilePath().toStdString()
                                : std::string();
  };
  o.defIni = path(defIni);
  o.robot = path(robot);
  o.log = parser.value(log).toStdString();
  o.record = path(record);
  o.edit = path(edit);
  return result;
}

}  // namespace marlu
