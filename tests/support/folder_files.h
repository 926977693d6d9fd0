// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A temporary folder that removes itself, and the text files adapter that the core's tests read
// and write through: Qt's, the one the program uses, where Qt is built; where it is not (the
// Windows build), one on the standard library alone.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/text_decoding.h"
#include "common/text_files.h"
#ifndef MARLU_TESTS_WITHOUT_QT
#include "platform/qt_text_files.h"
#endif

namespace marlu::testing {

// Paths in the program are UTF-8; std::filesystem takes narrow strings in the system's code page
// on Windows, so the conversion is spelled out.
inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// A new empty folder in the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::random_device seed;
    std::mt19937_64 random(
        seed() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path candidate = base / ("marlu-test-" + std::to_string(random()));
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) {
        path_ = std::move(candidate);
        return;
      }
    }
  }
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    // A test that made the folder read-only has put its permissions back; anything left is
    // removed as far as it can be.
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool Valid() const { return !path_.empty(); }
  const std::filesystem::path& Path() const { return path_; }
  std::string Utf8() const { return Utf8FromPath(path_); }

  // Writes `bytes` to `name` in the folder as they are; the UTF-8 path of the file.
  std::string Write(std::string_view name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / PathFromUtf8(name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return Utf8FromPath(file);
  }

  // The bytes of `name` in the folder; nothing when it cannot be read.
  std::optional<std::string> Read(std::string_view name) const {
    std::ifstream in(path_ / PathFromUtf8(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

// TextFiles on the standard library: reads decode as the program's do, writes go to a temporary
// file beside the target that is then renamed over it.
class StdTextFiles : public TextFiles {
 public:
  explicit StdTextFiles(std::string folder) : folder_(std::move(folder)) {
    while (folder_.size() > 1 && (folder_.back() == '/' || folder_.back() == '\\')) {
      folder_.pop_back();
    }
  }

  std::string ProgramFolder() const override { return folder_; }

  std::string InProgramFolder(std::string_view name) const override {
    return folder_ + "/" + std::string(name);
  }

  bool Exists(const std::string& path) const override {
    std::error_code ec;
    return std::filesystem::is_regular_file(PathFromUtf8(path), ec);
  }

  std::optional<std::string> ReadText(const std::string& path,
                                      std::size_t maxBytes = kAnySize) const override {
    std::optional<std::string> bytes = ReadBytes(path, maxBytes);
    if (!bytes) return std::nullopt;
    return DecodeTextBytes(*bytes);
  }

  std::optional<std::string> ReadBytes(const std::string& path,
                                       std::size_t maxBytes = kAnySize) const override {
    if (!Exists(path)) return std::nullopt;
    const std::optional<std::int64_t> size = Size(path);
    if (!size || static_cast<std::uint64_t>(*size) > maxBytes) return std::nullopt;
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad() || bytes.size() > maxBytes) return std::nullopt;
    return bytes;
  }

  std::optional<std::int64_t> Size(const std::string& path) const override {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(PathFromUtf8(path), ec);
    if (ec) return std::nullopt;
    return static_cast<std::int64_t>(size);
  }

  std::string LastWriteError() const override { return lastWriteError_; }

  bool WriteReplacing(const std::string& path, std::string_view bytes) const override {
    const std::filesystem::path target = PathFromUtf8(path);
    std::filesystem::path temp = target;
    temp += ".saving";
    std::error_code ec;
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      if (!out) {
        lastWriteError_ = "cannot create " + Utf8FromPath(temp);
        return false;
      }
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.flush();
      if (!out) {
        out.close();
        std::filesystem::remove(temp, ec);
        lastWriteError_ = "cannot write " + Utf8FromPath(temp);
        return false;
      }
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
      lastWriteError_ = ec.message();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
    lastWriteError_.clear();
    return true;
  }

 private:
  std::string folder_;
  // Kept by the const write, for the message that follows it.
  mutable std::string lastWriteError_;
};

#ifdef MARLU_TESTS_WITHOUT_QT
using FolderFiles = StdTextFiles;
#else
using FolderFiles = QtTextFiles;
#endif

}  // namespace marlu::testing
