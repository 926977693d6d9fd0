// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <cctype>
#include <optional>

#include "endpoints/endpoint_name.h"
#include "platform/qt_toolkit.h"
#include "platform/qt_utf8.h"

namespace marlu {
namespace {

// One line, so the error stays in sight; the help is one option away.
std::string UsageError(const std::string& message) {
  // The line feed is included, so callers print the text as it is.
  return "sim-marlu: " + message + " (see sim-marlu --help)\n";
}

// The parser's complaint in our words: an unknown option as it was written, dashes and all.
std::string ParseError(const QCommandLineParser& parser, const QStringList& arguments) {
  // With no unknown option named, the parser's own message is reshaped to follow "sim-marlu: ":
  // its first letter is lowered and a final period dropped, so "Foo bar." becomes "foo bar".
  const QStringList unknown = parser.unknownOptionNames();
  if (unknown.isEmpty()) {
    std::string text = parser.errorText().toStdString();
    if (!text.empty())
      text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
  }
  // Two dashes are assumed until an argument is found whose name, cut at "=" and stripped of one
  // or two dashes, matches. So "-colour=red" is reported as "unknown option -colour". The
  // program's path is skipped, and the first match wins.
  QString written = QStringLiteral("--") + unknown.first();
  for (const QString& arg : arguments.mid(1)) {
    const QString name = arg.section('=', 0, 0);
    if (name.startsWith('-') &&
        name.mid(name.startsWith(QLatin1String("--")) ? 2 : 1) == unknown.first()) {
      written = name;
      break;
    }
  }
  return "unknown option " + written.toStdString();
}

}  // namespace

// Declares every option and parses the arguments. Help and version are answered first. Then come
// the refusals: leftover arguments, --check-only options, repeated or empty values, and a bad
// --link endpoint. The paths are made absolute last. Any answer or error ends the reading with
// exitStatus, out and err set for the caller to print.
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
      QStringLiteral("Read the channel table from PATH instead of DEF.INI in the program's folder "
                     "(installed: the first of the program's folder, ~/.config/sim-marlu/DEF.INI "
                     "and the installed sample). With --check too."),
      QStringLiteral("PATH"));
  const QCommandLineOption robot(
      QStringLiteral("robot"),
      QStringLiteral("Read the robot description for the posture checks from PATH instead of the "
                     "robot.toml beside DEF.INI. With --check too."),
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
      QStringLiteral("sim-marlu --check [--json] [--physics] [--repeats N] [--fail-on "
                     "error|warning] [--from POSEFILE] [--def-ini PATH] [--robot PATH] "
                     "FILE...: play motion files with no window and report, frame by frame, "
                     "where the real robot would tip, collide with itself or exceed its servos' "
                     "speed or range. Exit status 0: nothing found, 1: findings of the severity "
                     "--fail-on names (errors when not given), 2: a file "
                     "unreadable or an option wrong. With --physics, the robot plays them under "
                     "gravity instead and the report says where it falls, tips, slips or "
                     "strains a servo."));
  const QCommandLineOption json(QStringLiteral("json"),
                                QStringLiteral("With --check: write one JSON document of every "
                                               "file's findings instead of lines of text."));
  const QCommandLineOption repeats(
      QStringLiteral("repeats"),
      QStringLiteral("With --check: play loops N times (1 to 9, as the loop scroll bar; 1 when "
                     "not given)."),
      QStringLiteral("N"));
  const QCommandLineOption physics(
      QStringLiteral("physics"),
      QStringLiteral("With --check: play the files under gravity (MuJoCo) instead, from the home "
                     "pose settled on the floor."));
  const QCommandLineOption failOn(
      QStringLiteral("fail-on"),
      QStringLiteral("With --check: the least severity that makes the exit status 1: error (when "
                     "not given) or warning."),
      QStringLiteral("error|warning"));
  const QCommandLineOption from(
      QStringLiteral("from"),
      QStringLiteral("With --check: start every file from the pose in POSEFILE (a motion file of "
                     "one row, as 保存 writes) instead of the home pose."),
      QStringLiteral("POSEFILE"));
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
  // With this mode "-link x" reads as "--link x" rather than as letters, matching the
  // one-or-two-dash handling in WithoutQtOptions.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const QCommandLineOption* option :
       {&link, &defIni, &robot, &log, &record, &edit, &check, &json, &physics, &repeats, &failOn,
        &from, &exportMjcf, &exportUrdf, &help, &version}) {
    parser.addOption(*option);
  }

  CommandLine result;
  auto fail = [&](const std::string& message) {
    result.exitStatus = kUsageError;
    result.err = UsageError(message);
    return result;
  };
  // A parse failure comes before help, so "--help --nonsense" is a usage error.
  if (!parser.parse(arguments)) return fail(ParseError(parser, arguments));
  if (parser.isSet(help)) {
    result.exitStatus = 0;
    result.out = parser.helpText().toStdString();
    return result;
  }
  if (parser.isSet(version)) {
    result.exitStatus = 0;
    // The title and the build's version string, on one line with its line feed.
    result.out = std::string(kProgramTitle) + " " + MARLU_VERSION + "\n";
    return result;
  }
  // Only the first leftover argument is named in the error.
  if (!parser.positionalArguments().isEmpty()) {
    return fail("unexpected argument \"" + parser.positionalArguments().first().toStdString() +
                "\"");
  }
  // Listed for the help; a run without --check has no use for them.
  for (const QCommandLineOption* option : {&json, &physics, &repeats, &failOn, &from}) {
    if (parser.isSet(*option)) {
      return fail("--" + option->names().first().toStdString() + " goes with --check only");
    }
  }
  // One value per option: a second one would silently win.
  for (const QCommandLineOption* option : {&link, &defIni, &robot, &log, &record, &edit}) {
    const QStringList values = parser.values(*option);
    const std::string name = "--" + option->names().first().toStdString();
    // For example, "--log a --log b" fails here, and "--log=" gives one empty value and fails as
    // needing a value.
    if (values.size() > 1) return fail(name + " is given more than once");
    if (values.size() == 1 && values.first().isEmpty()) return fail(name + " needs a value");
  }

  Options& o = result.options;
  o.link = parser.value(link).toStdString();
  if (!o.link.empty()) {
    std::string error;
    // The endpoint is only validated here; `o.link` keeps it as written.
    if (!ParseEndpoint(o.link, error)) return fail(error);
  }
  // Relative paths are the user's, from where the program was started.
  const auto path = [&parser](const QCommandLineOption& option) {
    // Relative paths resolve against the working directory at parse time. An unset option stays
    // empty, which the rest of the run takes as its default.
    return parser.isSet(option) ? QFileInfo(parser.value(option)).absoluteFilePath().toStdString()
                                : std::string();
  };
  o.defIni = path(defIni);
  o.robot = path(robot);
  // Kept as written rather than made absolute, so "-" can still mean the standard output.
  o.log = parser.value(log).toStdString();
  o.record = path(record);
  o.edit = path(edit);
  return result;
}

}  // namespace marlu
