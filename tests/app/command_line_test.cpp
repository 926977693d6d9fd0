// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: what each option gives, and the usage errors that end the program with
// status 2 before any window appears.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

namespace marlu {
namespace {

// The program path goes first as argv[0], so each case lists only the arguments.
CommandLine Read(QStringList args) {
  args.prepend(QStringLiteral("/opt/sim/sim-marlu"));
  return ReadCommandLine(args);
}

// An exit status of -1 means the program goes on to run, with nothing to print.
TEST(CommandLine, NoArgumentsRunAsEver) {
  const CommandLine c = Read({});
  EXPECT_EQ(c.exitStatus, -1);
  EXPECT_EQ(c.options.link, "");
  EXPECT_EQ(c.options.defIni, "");
  EXPECT_EQ(c.options.log, "");
  EXPECT_EQ(c.out, "");
  EXPECT_EQ(c.err, "");
}

// Only --def-ini is resolved against the current folder: "robot.ini" becomes here + "/robot.ini".
// The --link and --log values, such as "run.log" or "-", are kept as given. The single-dash
// "-link" and the joined "--link=tcp:0" forms are both accepted.
TEST(CommandLine, OptionsAndTheirValues) {
  const std::string here = QDir::currentPath().toStdString();
  struct Case {
    QStringList args;
    const char* link;
    std::string defIni;
    const char* log;
  };
  const Case cases[] = {
      {{"--link", "pty"}, "pty", "", ""},
      {{"--link=tcp:0"}, "tcp:0", "", ""},
      {{"-link", "COM3"}, "COM3", "", ""},
      {{"--link", "/dev/ttyUSB0", "--log", "-"}, "/dev/ttyUSB0", "", "-"},
      {{"--def-ini", "/etc/robot/DEF.INI"}, "", "/etc/robot/DEF.INI", ""},
      {{"--def-ini", "robot.ini"}, "", here + "/robot.ini", ""},
      {{"--log", "run.log", "--link", "pty:/tmp/robot"}, "pty:/tmp/robot", "", "run.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CommandLine r = Read(c.args);
    EXPECT_EQ(r.exitStatus, -1) << r.err;
    EXPECT_EQ(r.options.link, c.link);
    EXPECT_EQ(r.options.defIni, c.defIni);
    EXPECT_EQ(r.options.log, c.log);
  }
}

// The options that name a file: a relative path is taken from where the program started.
TEST(CommandLine, FilesAreTakenFromWhereTheProgramStarted) {
  const std::string here = QDir::currentPath().toStdString();
  struct Case {
    QString option;
    // A pointer to the Options member lets one table check three options the same way.
    std::string Options::*field;
    const char* file;
  };
  const Case cases[] = {
      {"--record", &Options::record, "rec.txt"},
      {"--edit", &Options::edit, "bow.txt"},
      {"--robot", &Options::robot, "tall.toml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option.toStdString());
    const QString file = QString::fromUtf8(c.file);
    EXPECT_EQ(Read({}).options.*c.field, "");
    // A separate relative value is resolved against here, and a joined absolute "=/tmp/..." value
    // is kept as it is. A missing value, an empty value after '=' or the option given twice are
    // each a usage error.
    EXPECT_EQ(Read({c.option, file}).options.*c.field, here + "/" + c.file);
    EXPECT_EQ(Read({c.option + "=/tmp/" + file}).options.*c.field, std::string("/tmp/") + c.file);
    EXPECT_EQ(Read({c.option}).exitStatus, kUsageError);
    EXPECT_EQ(Read({c.option + "="}).exitStatus, kUsageError);
    EXPECT_EQ(Read({c.option, "a", c.option, "b"}).exitStatus, kUsageError);
  }
}

// Each case names the text the error must contain. Every case also needs empty output, the
// "sim-marlu: " prefix, a single line and the pointer to --help.
TEST(CommandLine, UsageErrorsSayWhatIsWrongInOneLine) {
  struct Case {
    QStringList args;
    const char* says;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--bogus=1"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--json"}, "--json goes with --check only"},
      {{"--repeats", "2"}, "--repeats goes with --check only"},
      {{"--link"}, "missing value after '--link'"},
      {{"--log"}, "missing value after '--log'"},
      {{"--link", "COM12"}, "COM1 to COM9"},
      {{"--link", "tcp:99999"}, "0 to 65535"},
      {{"--link", "serial"}, "is not a port"},
      {{"--link", ""}, "--link needs a value"},
      {{"--def-ini="}, "--def-ini needs a value"},
      {{"--link", "pty", "--link", "tcp:0"}, "--link is given more than once"},
      {{"extra"}, "unexpected argument \"extra\""},
      {{"--help=yes"}, "unexpected value after '--help'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CommandLine r = Read(c.args);
    EXPECT_EQ(r.exitStatus, kUsageError);
    EXPECT_EQ(r.out, "");
    // rfind starting at position 0 can only match at position 0, so this checks that the error
    // starts with the prefix.
    EXPECT_EQ(r.err.rfind("sim-marlu: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // The error stays in sight: one line, and where to read more.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_TRUE(r.err.ends_with(" (see sim-marlu --help)\n")) << r.err;
  }
}

TEST(CommandLine, HelpAndVersionEndWithStatusZero) {
  // Both spellings must print help that mentions every listed option, endpoint form and path, with
  // an empty standard error.
  for (const char* flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    const CommandLine r = Read({flag});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    for (const char* names :
         {"--link <ENDPOINT>", "--def-ini <PATH>", "--robot <PATH>", "--log <FILE>", "--version",
          "tcp:ADDRESS:PORT", "QT_QPA_PLATFORM=offscreen", "--check", "--json", "--repeats <N>",
          "~/.config/sim-marlu/DEF.INI"}) {
      EXPECT_NE(r.out.find(names), std::string::npos) << names << " in\n" << r.out;
    }
  }
  const CommandLine version = Read({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // The version output is exactly one line built from MARLU_VERSION.
  EXPECT_EQ(version.out, std::string("Sim-Marlu ") + MARLU_VERSION + "\n");
}

}  // namespace
}  // namespace marlu
