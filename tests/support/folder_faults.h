// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Folders that cannot take a file: made immutable, or a tiny file system mounted in their place.
// Root ignores permission bits, so these are the faults that hold for every user. Each is undone
// when the guard goes, whatever the test's outcome; where the machine does not allow it, Ok() is
// false and the test skips.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace marlu::testing {

// Runs a system tool to its end; true when it ran and succeeded.
inline bool RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// `dir` made immutable (chattr +i): nothing in it can be created, replaced or removed.
class ImmutableFolder {
 public:
  explicit ImmutableFolder(const QString& dir) : dir_(dir), ok_(RunTool("chattr", {"+i", dir})) {}
  ~ImmutableFolder() {
    if (ok_) RunTool("chattr", {"-i", dir_});
  }
  ImmutableFolder(const ImmutableFolder&) = delete;
  ImmutableFolder& operator=(const ImmutableFolder&) = delete;

  bool Ok() const { return ok_; }

 private:
  QString dir_;
  bool ok_;
};

// An 8 KiB file system mounted on the existing folder `dir`.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const QString& dir)
      : dir_(dir), ok_(RunTool("mount", {"-t", "tmpfs", "-o", "size=8k", "tmpfs", dir})) {}
  ~SmallFileSystem() {
    if (ok_) RunTool("umount", {dir_});
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Ok() const { return ok_; }

  // Fills what is left with a filler file (dd ends with "no space left", as it should).
  void Fill() const {
    RunTool("dd", {"if=/dev/zero", "of=" + dir_ + "/filler", "bs=1k", "count=64"});
  }

 private:
  QString dir_;
  bool ok_;
};

}  // namespace marlu::testing
