// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's command line. Qt's own options (-platform offscreen, ...) are taken out by the
// application before these are read.

#include <QStringList>
#include <string>

namespace marlu {

struct Options {
  // The port to open at start-up, as written (see endpoints/endpoint_name.h); empty: none.
  std::string link;
  // The channel table to read instead of the DEF.INI in the program's folder; empty: that one.
  std::string defIni;
  // The robot description the posture checks read instead of robot.toml beside DEF.INI; empty:
  // that one.
  std::string robot;
  // Where the link's transcript goes; "-" is the standard output; empty: nowhere.
  std::string log;
  // The motion file that records every accepted pose line, written when the program ends;
  // empty: no recording.
  std::string record;
  // The motion file to open in the motion editor at start-up; empty: none.
  std::string edit;
};

struct CommandLine {
  Options options;
  // -1: run the program. Otherwise end at once with this status, after writing `out` to the
  // standard output and `err` to the standard error (help, version, usage errors).
  int exitStatus = -1;
  std::string out;
  std::string err;
};

// `arguments` as QCoreApplication gives them, the program's path first.
CommandLine ReadCommandLine(const QStringList& arguments);

// Usage errors end the program with this status, before any window appears.
inline constexpr int kUsageError = 2;

}  // namespace marlu
