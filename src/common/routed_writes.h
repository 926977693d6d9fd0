// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text files that pass everything on to other files, and those that read through one set of files
// and write through another while one is given: a window's own files, whose saves a test sends to
// files that fail them as the system would (a read-only folder, a full disk), so failed saves are
// tested without root or a special file system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/text_files.h"

namespace marlu {

// Text files that pass everything to other files: the base of those that change one thing.
class ForwardingFiles : public TextFiles {
 public:
  explicit ForwardingFiles(const TextFiles& files) : files_(files) {}

  std::string ProgramFolder() const override { return files_.ProgramFolder(); }
  std::string InProgramFolder(std::string_view name) const override {
    return files_.InProgramFolder(name);
  }
  bool Exists(const std::string& path) const override { return files_.Exists(path); }
  bool Present(const std::string& path) const override { return files_.Present(path); }
  std::optional<std::string> ReadText(const std::string& path,
                                      std::size_t maxBytes = kAnySize) const override {
    return files_.ReadText(path, maxBytes);
  }
  std::optional<std::string> ReadBytes(const std::string& path,
                                       std::size_t maxBytes = kAnySize) const override {
    return files_.ReadBytes(path, maxBytes);
  }
  std::optional<std::int64_t> Size(const std::string& path) const override {
    return files_.Size(path);
  }
  bool WriteReplacing(const std::string& path, std::string_view bytes) const override {
    return files_.WriteReplacing(path, bytes);
  }
  std::string LastWriteError() const override { return files_.LastWriteError(); }

 protected:
  const TextFiles& files_;
};

class RoutedWrites : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;

  // Writes go to `writes` from now on, or to the files themselves again when null. `writes` must
  // outlive its use.
  void RouteWrites(const TextFiles* writes) { writes_ = writes; }

  bool WriteReplacing(const std::string& path, std::string_view bytes) const override {
    return Writes().WriteReplacing(path, bytes);
  }
  std::string LastWriteError() const override { return Writes().LastWriteError(); }

 private:
  const TextFiles& Writes() const { return writes_ != nullptr ? *writes_ : files_; }

  const TextFiles* writes_ = nullptr;
};

}  // namespace marlu
