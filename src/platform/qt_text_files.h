// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text files next to the program, through Qt: UTF-8 or Shift-JIS on reading, replace-by-rename on
// writing.

#include <optional>
#include <string>
#include <string_view>

#include "common/text_files.h"

namespace marlu {

class QtTextFiles : public TextFiles {
 public:
  // `programFolder` is UTF-8; trailing separators are dropped.
  explicit QtTextFiles(std::string programFolder);

  std::string ProgramFolder() const override;
  std::string InProgramFolder(std::string_view name) const override;
  bool Exists(const std::string& path) const override;
  bool Present(const std::string& path) const override;
  std::optional<std::string> ReadText(const std::string& path,
                                      std::size_t maxBytes = kAnySize) const override;
  std::optional<std::string> ReadBytes(const std::string& path,
                                       std::size_t maxBytes = kAnySize) const override;
  std::optional<std::int64_t> Size(const std::string& path) const override;
  bool WriteReplacing(const std::string& path, std::string_view bytes) const override;
  std::string LastWriteError() const override { return lastWriteError_; }

 private:
  std::string folder_;
  // Kept by the const write, for the message that follows it.
  mutable std::string lastWriteError_;
};

// Files are never written through a symbolic link: one planted where the program writes could send
// its bytes over any file of the user's.
inline constexpr const char* kSymbolicLinkRefused = "it is a symbolic link, which is not followed";

enum class NewFile { Written, Taken, Failed };
// Creates the file at `path` and writes `bytes` into it, only when nothing (not even a dangling
// symbolic link) stands at that name: Taken then, with nothing changed. Failed: the system's
// reason in `error`, and no partial file is left.
NewFile WriteNewFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Why ReadText(path, maxBytes) gives nothing, in English for a message: "no such file", "is a
// directory, not a file", "is not a regular file" (a FIFO, a device), "N bytes, more than `what`
// can have (maxBytes)", or the system's reason. Empty when nothing stands in the way.
std::string UnreadableReason(const std::string& path, std::size_t maxBytes, std::string_view what);

// The same in Japanese, for the window's messages: "フォルダです。",
// "通常のファイルではありません。", "大きすぎます（Nバイト、maxBytesバイトまで）。"; empty for no
// such file or nothing in the way.
std::string UnreadableReasonJa(const std::string& path, std::size_t maxBytes);

// Why `path` cannot be replaced by WriteReplacing, found out without changing it (a file beside it
// is made and removed again); empty when it can.
std::string ReplaceableFailure(const std::string& path);

}  // namespace marlu
