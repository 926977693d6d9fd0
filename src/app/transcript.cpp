// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/transcript.h"

#include <cstdio>

#include "common/visible_bytes.h"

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
  bool opened = false;
  if (path == "-") {
    opened = file_.open(stdout, QIODevice::WriteOnly);
  } else {
    file_.setFileName(QString::fromStdString(path));
    opened = file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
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
  if (file_.isOpen() && !file_.flush()) Fail();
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
  if (file_.write(record.data(), size) != size || !file_.flush()) Fail();
}

void Transcript::Fail() {
  // Called inside the link's listeners: stop writing, but leave the listener in place.
  failed_ = true;
  const std::string why = path_ + ": " + file_.errorString().toStdString();
  file_.close();
  if (onFailure) onFailure(why);
}

}  // namespace marlu
