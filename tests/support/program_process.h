// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The built program started as a process, as a user starts it: on Qt's offscreen platform, with
// the sample DEF.INI in a temporary folder named by --def-ini.

#include <QProcess>
#include <QStringList>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/program_folder.h"

namespace marlu::testing {

// What a run to its end left: the exit status (-1 when it crashed or did not end in time) and
// everything on the standard output and error.
struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

class ProgramProcess {
 public:
  // Long enough for a loaded machine and a sanitizer build; only a hang reaches it.
  static constexpr int kWaitMs = 60000;

  // Files to put into the folder before the start: name and bytes.
  using Files = std::vector<std::pair<std::string, std::string>>;
  // Changes to the environment after the usual ones: a variable and its value, or no value to
  // take the variable out.
  using Environment = std::vector<std::pair<QString, std::optional<QString>>>;

  // Starts the program with `args`, after --def-ini <folder>/DEF.INI unless `defIni` is false or
  // `args` name a channel table of their own. The folder is the working directory. `program`:
  // another build of the program (an installed one) instead of the built one. `closed`: standard
  // descriptors (0 to 2) the program starts without, as a script's `>&-` starts it.
  explicit ProgramProcess(const QStringList& args, bool defIni = true, const Files& files = {},
                          const Environment& environment = {}, const QString& program = {},
                          const std::vector<int>& closed = {});
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  ProgramFolder folder;

  bool Started() const { return started_; }
  // The first line on the standard output, without its line feed; empty when none came.
  std::string FirstLine();
  // What the link line says: "/dev/pts/N", "tcp:127.0.0.1:5000"; empty when there was none.
  std::string LinkAddress();
  // Waits until the program handles SIGTERM itself, so a signal from now on is its to handle.
  bool WaitSignalsWatched();
  void Signal(int signal);
  // Waits for the end: the exit status, or -1 when the program crashed or did not end in time.
  int Finish();
  // Everything on the standard output and error so far (all of it once finished).
  std::string Out();
  std::string Err();
  // Waits until the standard error holds `text` while the program runs; false when it ended or
  // the wait ran out first.
  bool WaitForError(const std::string& text);
  // Resident memory in kilobytes; -1 when it cannot be read.
  long long ResidentKb() const;
  qint64 Pid() const { return process_.processId(); }

 private:
  QProcess process_;
  bool started_ = false;
  std::string out_;
  std::string err_;
};

// Runs the program to its end with `args` and then --def-ini <folder>/DEF.INI, in `folder`, with
// no display at all, as a CI job runs --check. A program still running after `waitMs` is killed
// and the run counts as not ended.
CommandRun RunWithoutDisplay(const ProgramFolder& folder, QStringList args,
                             int waitMs = ProgramProcess::kWaitMs * 2);

}  // namespace marlu::testing
