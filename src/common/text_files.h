// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text files next to the program. Paths are UTF-8. Reading decodes UTF-8 when the bytes are valid
// UTF-8 and Shift-JIS (CP932) otherwise, so files made on Japanese Windows read the same.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marlu {

class TextFiles {
 public:
  virtual ~TextFiles() = default;

  // The folder that holds the program, without a trailing separator.
  virtual std::string ProgramFolder() const = 0;

  // `name` joined to the program folder.
  virtual std::string InProgramFolder(std::string_view name) const = 0;

  // Whether a regular file (or a link to one) exists at `path`.
  virtual bool Exists(const std::string& path) const = 0;

  // Whether anything at all stands at `path`: a file, a folder, a FIFO, a device. Tells a name
  // that is taken by something unreadable from one where nothing is.
  virtual bool Present(const std::string& path) const { return Exists(path); }

  // The whole file as UTF-8 text; nothing when it cannot be opened or read, or when it holds more
  // than `maxBytes` (what is beyond is never read).
  virtual std::optional<std::string> ReadText(const std::string& path,
                                              std::size_t maxBytes = kAnySize) const = 0;

  // The whole file as it stands, undecoded, on the same terms as ReadText: for a file that is
  // written back in the encoding it was read in.
  virtual std::optional<std::string> ReadBytes(const std::string& path,
                                               std::size_t maxBytes = kAnySize) const = 0;

  // The file's size in bytes; nothing when it cannot be told.
  virtual std::optional<std::int64_t> Size(const std::string& path) const = 0;

  static constexpr std::size_t kAnySize = static_cast<std::size_t>(-1);

  // Replace the file at `path` with `bytes`: written to a temporary file in the same folder and
  // renamed over the target, so a failure leaves neither a partial file nor a damaged old one.
  virtual bool WriteReplacing(const std::string& path, std::string_view bytes) const = 0;

  // Why the last WriteReplacing failed, in the system's words; empty when it cannot tell.
  virtual std::string LastWriteError() const { return {}; }
};

}  // namespace marlu
