// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/transcript.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/visible_bytes.h"
#include "platform/qt_text_files.h"

namespace marlu {

std::string TranscriptRecord(const LinkEvent& event, std::uint32_t sinceStartMs) {
  std::string record = std::to_string(sinceStartMs);
  switch (event.kind) {
    case LinkEvent::Kind::Opened:
      record += " open " + VisibleBytes(event.text);
      break;
    case LinkEvent::Kind::Received:
      record += " in " + VisibleBytes(event.text);
      break;
    case LinkEvent::Kind::Replied:
      record += " out " + VisibleBytes(event.text);
      break;
    case LinkEvent::Kind::Closed:
      record += " close";
      break;
    case LinkEvent::Kind::Overflow:
      record += " overflow " + std::to_string(event.bytes);
      break;
    case LinkEvent::Kind::OpenFailed:
      record += " open-failed " + VisibleBytes(event.text) + ": " + VisibleBytes(event.reason);
      break;
    case LinkEvent::Kind::Malformed:
      record += " malformed " + VisibleBytes(event.text);
      break;
  }
  record.push_back('\n');
  return record;
}

std::string FindingRecord(std::string_view kind, std::string_view text,
                          std::uint32_t sinceStartMs) {
  std::string record = std::to_string(sinceStartMs) + " finding ";
  record += kind;
  record.push_back(' ');
  for (char c : text) record.push_back(c == '\n' || c == '\r' ? ' ' : c);
  record.push_back('\n');
  return record;
}

Transcript::~Transcript() { Stop(); }

bool Transcript::Open(const std::string& path, std::string& error) {
  path_ = path == "-" ? "the standard output" : path;
  failed_ = false;
  kept_ = 0;
  bool opened = false;
  if (path == "-") {
    opened = file_.open(stdout, QIODevice::WriteOnly);
  } else {
    const QFileInfo info(QString::fromStdString(path));
    // A link planted where the transcript goes would have it truncate any file of the user's; a
    // link to a terminal or a pipe (/dev/stderr) replaces nothing and is written through.
    if (info.isSymLink() && (info.isFile() || !info.exists())) {
      error = path + ": " + kSymbolicLinkRefused;
      return false;
    }
    file_.setFileName(QString::fromStdString(path));
    // Unbuffered: each record goes to the system as it is written, so a failed one can be taken
    // back (a buffer that cannot be written would refuse the resize below).
    opened = file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
  }
  if (!opened) error = path + ": " + file_.errorString().toStdString();
  return opened;
}

void Transcript::Attach(ComLink& link) {
  Stop();
  link_ = &link;
  listener_ = link.AddListener([this](const LinkEvent& event) { Write(event); });
}

void Transcript::Stop() {
  if (link_) link_->RemoveListener(listener_);
  link_ = nullptr;
  errno = 0;
  if (file_.isOpen() && !file_.flush()) Fail(errno);
}

void Transcript::Note(std::uint32_t ms, std::string_view text) {
  Put(std::to_string(ms - startMs_) + " note " + VisibleBytes(text) + "\n");
}

void Transcript::Write(const LinkEvent& event) {
  Put(TranscriptRecord(event, event.ms - startMs_));
  if (event.kind == LinkEvent::Kind::Closed) closed_ = true;
  if (event.kind == LinkEvent::Kind::Opened) closed_ = false;
}

void Transcript::WriteFinding(std::uint32_t clockMs, std::string_view kind, std::string_view text) {
  // Only while the link's events are recorded, so a finding never stands without its line; and
  // not after its close record (the checks finish a line on a thread of their own, and may do so
  // after the link has ended), which stays the last record of a run.
  if (link_ == nullptr || closed_) return;
  Put(FindingRecord(kind, text, clockMs - startMs_));
}

void Transcript::Put(const std::string& record) {
  if (!file_.isOpen() || failed_) return;
  const auto size = static_cast<qint64>(record.size());
  // A reader (or a program that is killed next) sees every record as soon as it happened.
  errno = 0;
  if (file_.write(record.data(), size) != size || !file_.flush()) {
    Fail(errno);
    return;
  }
  kept_ += size;
}

void Transcript::Fail(int error) {
  // Called inside the link's listeners: stop writing, but leave the listener in place.
  failed_ = true;
  // Qt loses the system's reason on a failed flush of its buffer ("Unknown error").
  std::string reason = file_.errorString().toStdString();
  if (error != 0 && (reason.empty() || reason == "Unknown error")) reason = std::strerror(error);
  const std::string why = path_ + ": " + reason;
  // A record that went in halfway would read as a whole one cut short: the transcript ends with
  // the last record written whole (a file only; a pipe keeps what it was given).
  if (file_.handle() != fileno(stdout) && kept_ >= 0) file_.resize(kept_);
  file_.close();
  if (onFailure) onFailure(why);
}

}  // namespace marlu
