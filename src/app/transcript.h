// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The transcript of the link (--log): one line per record, written and flushed as it happens,
//
//   <ms> open <port>      the link opened on that port
//   <ms> in <bytes>       a line received, with the line feed that ended it
//   <ms> out <bytes>      the reply sent to it
//   <ms> close            the link ended
//   <ms> note <text>      something the user should know about the run, such as where a
//                         recording that was never saved has been kept
//   <ms> finding <kind> <text>
//                         what the posture checks found in the motion of the pose line received
//                         last: kind is balance, support, collision, speed or range; the text is
//                         the monitor's, UTF-8
//   <ms> overflow <n>     a burst of n bytes piled up between two reads and was thrown away
//   <ms> open-failed <port>: <reason>   the port could not be opened
//   <ms> malformed <fields>
//                         the pose line received last drove the robot though it is not one:
//                         "@" when it does not begin with an at sign, "time" and the channel
//                         letters (runs as "A-X") of the fields that are not two hexadecimal
//                         digits and read as 0 ("G=08" for one that read as something else)
//
// <ms> counts milliseconds since the program started. Bytes are written as they are, except a
// backslash (\\), carriage return (\r), line feed (\n) and every other byte outside printable
// ASCII (\xNN, two hexadecimal digits), so every record is one line and reads back unambiguously.

#include <QFile>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "link/com_link.h"

namespace marlu {

// The record of one link event, its line feed included.
std::string TranscriptRecord(const LinkEvent& event, std::uint32_t sinceStartMs);
// The record of one finding, its line feed included. Line breaks in the text become blanks, so the
// record stays one line.
std::string FindingRecord(std::string_view kind, std::string_view text, std::uint32_t sinceStartMs);

class Transcript {
 public:
  // `startMs` is the toolkit clock at the program's start.
  explicit Transcript(std::uint32_t startMs) : startMs_(startMs) {}
  ~Transcript();
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

  // Opens (replaces) the file at `path`, or the standard output for "-". False, with the reason
  // in `error`, when it cannot be written.
  bool Open(const std::string& path, std::string& error);
  // Records every event of `link` from now on, until Stop.
  void Attach(ComLink& link);
  void Stop();

  // A record that cannot be written (a full disk) stops the transcript; the link goes on.
  void Write(const LinkEvent& event);
  // A note record at toolkit clock `ms`.
  void Note(std::uint32_t ms, std::string_view text);
  // `clockMs` is the toolkit clock when it was found.
  void WriteFinding(std::uint32_t clockMs, std::string_view kind, std::string_view text);

  // Whether the transcript stopped because a record could not be written.
  bool Failed() const { return failed_; }
  // Told at once when that happens, with the path and the system's reason.
  std::function<void(const std::string& why)> onFailure;

 private:
  // Writes one record and flushes it; a failure stops the transcript.
  void Put(const std::string& record);
  // `error` is the system's error number of the failed write, 0 when unknown.
  void Fail(int error);

  std::uint32_t startMs_;
  QFile file_;
  std::string path_;
  bool failed_ = false;
  // Bytes of the records written whole.
  qint64 kept_ = 0;
  // The link's close record was written: findings that come later are left out.
  bool closed_ = false;
  ComLink* link_ = nullptr;
  int listener_ = -1;
};

}  // namespace marlu
