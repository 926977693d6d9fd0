// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text files whose writes fail as the system fails them (a read-only folder, a full disk), for
// tests of failed saves that need neither root nor a special file system. Everything else goes to
// the real files; nothing is ever written.

#include <QString>
#include <cerrno>
#include <string>
#include <string_view>

#include "common/routed_writes.h"

namespace marlu::testing {

class FailingWrites : public ForwardingFiles {
 public:
  // Every write fails with the system error `error` (EROFS, ENOSPC, ...).
  FailingWrites(const TextFiles& real, int error) : ForwardingFiles(real), error_(error) {}

  bool WriteReplacing(const std::string& path, std::string_view) const override {
    ++writes;
    lastPath = path;
    // In Qt's words, as the Qt adapter passes on what its save file says.
    lastError_ = qt_error_string(error_).toStdString();
    return false;
  }
  std::string LastWriteError() const override { return lastError_; }

  // The writes tried, and where the last one went.
  mutable int writes = 0;
  mutable std::string lastPath;

 private:
  int error_;
  mutable std::string lastError_;
};

}  // namespace marlu::testing
