// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/program_process.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcessEnvironment>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/build_paths.h"
#include "support/deadline.h"
#include "support/tcp_peer.h"

namespace marlu::testing {
namespace {

// One line of /proc/<pid>/status, such as "VmRSS:", without its name.
std::string StatusField(qint64 pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name, 0) == 0) return line.substr(name.size());
  }
  return {};
}

}  // namespace

// The display variables are removed, so the program finds no display and no platform choice and
// must get by without one.
CommandRun RunWithoutDisplay(const ProgramFolder& folder, QStringList args, int waitMs) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    env.remove(QString::fromLatin1(name));
  }
  // The user's own folders stay out of reach.
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(folder.File("config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(folder.File("data")));
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(QString::fromStdString(folder.Path()));
  // --def-ini comes after the caller's arguments, so a test cannot leave it out.
  args << QStringLiteral("--def-ini") << QString::fromStdString(folder.File("DEF.INI"));
  p.start(QString::fromUtf8(kProgram), args);
  CommandRun run;
  // A program that blocks (on a FIFO, say) never ends: it is killed, not left behind the test.
  if (!p.waitForFinished(waitMs)) {
    p.kill();
    // The killed process is reaped before returning; the run keeps its status of -1 and its output
    // stays empty.
    p.waitForFinished();
    return run;
  }
  // A crash is treated like a hang: status -1, and none of what it printed is returned.
  if (p.exitStatus() != QProcess::NormalExit) return run;
  run.status = p.exitCode();
  run.out = p.readAllStandardOutput().toStdString();
  run.err = p.readAllStandardError().toStdString();
  return run;
}

ProgramProcess::ProgramProcess(const QStringList& args, bool defIni, const Files& files,
                               const Environment& environment, const QString& program,
                               const std::vector<int>& closed) {
  // DEF.INI is written first, so an entry named "DEF.INI" in `files` replaces the sample.
  folder.Write("DEF.INI", SampleDefIni());
  for (const auto& [name, bytes] : files) folder.Write(name, bytes);
  QStringList all = args;
  if (defIni && !args.contains(QStringLiteral("--def-ini")))
    all = QStringList{"--def-ini", QString::fromStdString(folder.File("DEF.INI"))} + all;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // The user's own folders stay out of reach: per-user files go below the temporary folder.
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(folder.File("config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(folder.File("data")));
  // Under AddressSanitizer, freed memory is held back for a while; keep that small so resident
  // memory shows what the program keeps.
  QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
  // Options the caller already set are kept: "detect_leaks=0" becomes
  // "detect_leaks=0:quarantine_size_mb=1".
  if (!asan.isEmpty()) asan += ':';
  env.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral("quarantine_size_mb=1"));
  // Applied last, so a test can override the offscreen platform, the folders or the sanitizer
  // options, or remove any of them.
  for (const auto& [name, value] : environment) {
    if (value) {
      env.insert(name, *value);
    } else {
      env.remove(name);
    }
  }
  process_.setProcessEnvironment(env);
  process_.setWorkingDirectory(QString::fromStdString(folder.Path()));
  if (!closed.empty()) {
    // In the child, after its standard streams were set up and before the program starts.
    process_.setChildProcessModifier([closed] {
      for (int fd : closed) close(fd);
    });
  }
  process_.start(program.isEmpty() ? QString::fromUtf8(kProgram) : program, all);
  // False when the program could not be started within kWaitMs; the other methods do not check it.
  started_ = process_.waitForStarted(kWaitMs);
}

ProgramProcess::~ProgramProcess() {
  // A program still running when the test ends is killed, so it never outlives the test.
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(kWaitMs);
  }
}

std::string ProgramProcess::FirstLine() {
  const Deadline deadline(kWaitMs);
  while (out_.find('\n') == std::string::npos && !deadline.Passed()) {
    // Bytes QProcess has already buffered raise no new readyRead, so they are taken first. The
    // one-second waits let the loop notice that the process has ended.
    if (process_.bytesAvailable() == 0 && !process_.waitForReadyRead(1000)) {
      if (process_.state() == QProcess::NotRunning) break;
      continue;
    }
    out_ += process_.readAllStandardOutput().toStdString();
  }
  // Without a line feed, the whole buffered text is returned, or an empty string if nothing came.
  return out_.substr(0, out_.find('\n'));
}

std::string ProgramProcess::LinkAddress() {
  const std::string line = FirstLine();
  // The six characters of "link: " are cut off; any other first line gives an empty string.
  return line.rfind("link: ", 0) == 0 ? line.substr(6) : std::string();
}

bool ProgramProcess::WaitSignalsWatched() {
  // SigCgt: the signals the process catches, as a hexadecimal mask; SIGTERM is bit 15 from 1.
  const Deadline deadline(kWaitMs);
  while (!deadline.Passed()) {
    std::istringstream mask(StatusField(Pid(), "SigCgt:"));
    unsigned long long caught = 0;
    // SIGTERM is 15, so its bit is 1 << 14, which is 0x4000. An empty field (the process is gone)
    // fails the read, and the loop goes on until the process state or the deadline ends it.
    if (mask >> std::hex >> caught && (caught & (1ULL << (SIGTERM - 1))) != 0) return true;
    if (process_.state() == QProcess::NotRunning) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void ProgramProcess::Signal(int signal) {
  // A pid of 0 (no process) is skipped, because kill(0, ...) would signal the test's own process
  // group.
  if (Pid() > 0) kill(static_cast<pid_t>(Pid()), signal);
}

int ProgramProcess::Finish() {
  if (!process_.waitForFinished(kWaitMs)) return -1;
  // Output is read only after the end, and it is added to what FirstLine or Out already collected.
  out_ += process_.readAllStandardOutput().toStdString();
  err_ += process_.readAllStandardError().toStdString();
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

std::string ProgramProcess::Out() {
  // QProcess hands over each byte only once, so the text piles up in out_; the first line stays at
  // its front.
  out_ += process_.readAllStandardOutput().toStdString();
  return out_;
}

std::string ProgramProcess::Err() {
  err_ += process_.readAllStandardError().toStdString();
  return err_;
}

bool ProgramProcess::WaitForError(const std::string& text) {
  const Deadline deadline(kWaitMs);
  while (Err().find(text) == std::string::npos) {
    if (process_.state() == QProcess::NotRunning || deadline.Passed()) {
      return false;
    }
    // waitForReadyRead waits on the current read channel. Standard error is chosen just for the
    // wait, then standard output is restored, because FirstLine's bytesAvailable check reads that
    // channel.
    process_.setReadChannel(QProcess::StandardError);
    process_.waitForReadyRead(100);
    process_.setReadChannel(QProcess::StandardOutput);
  }
  return true;
}

long long ProgramProcess::ResidentKb() const {
  // The field looks like "   1234 kB"; the leading blanks are skipped and 1234 is read.
  std::istringstream field(StatusField(Pid(), "VmRSS:"));
  long long kb = -1;
  field >> kb;
  return kb;
}

bool ShutDownWriting(QTcpSocket& socket) {
  // SHUT_WR ends only the sending side: the peer reads end of stream while replies can still come
  // back. A socket that is not connected gives false.
  return socket.state() == QAbstractSocket::ConnectedState &&
         shutdown(static_cast<int>(socket.socketDescriptor()), SHUT_WR) == 0;
}

}  // namespace marlu::testing
