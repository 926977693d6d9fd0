// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text files whose writes fail as the system fails them (a read-only folder, a full disk), for
// tests of failed saves that need neither root nor a special file system. Everything else goes to
// the real files; nothing is ever written.

#include <QString>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/text_files.h"

namespace marlu::testing {

class FailingWrites : public TextFiles {
 public:
  // Every write fails with the system error `error` (EROFS, ENOSPC, ...).
  FailingWrites(const TextFiles& real, int error) : real_(real), error_(error) {}

  std::string ProgramFolder() const override { return real_.ProgramFolder(); }
  std::string InProgramFolder(std::string_view name) const override {
    return real_.InProgramFolder(name);
  }
  bool Exists(const std::string& path) const override { return real_.Exists(path); }
  bool Present(const std::string& path) const override { return real_.Present(path); }
  std::optional<std::string> ReadText(const std::string& path,
                                      std::size_t maxBytes = kAnySize) const override {
    return real_.ReadText(path, maxBytes);
  }
  std::optional<std::string> ReadBytes(const std::string& path,
                                       std::size_t maxBytes = kAnySize) const override {
    return real_.ReadBytes(path, maxBytes);
  }
  std::optional<std::int64_t> Size(const std::string& path) const override {
    return real_.Size(path);
  }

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
  const TextFiles& real_;
  int error_;
  mutable std::string lastError_;
};

}  // namespace marlu::testing
