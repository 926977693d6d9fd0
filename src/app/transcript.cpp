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
  if (file_.isOpen()) file_.flush();
}

void Transcript::Note(std::uint32_t ms, std::string_view text) {
  if (!file_.isOpen()) return;
  const std::string record = std::to_string(ms - startMs_) + " note " + VisibleBytes(text) + "\n";
  file_.write(record.data(), static_cast<qint64>(record.size()));
  file_.flush();
}

void Transcript::Write(const LinkEvent& event) {
  if (!file_.isOpen()) return;
  WriteRecord(TranscriptRecord(event, event.ms - startMs_));
}

void Transcript::WriteFinding(std::uint32_t clockMs, std::string_view kind, std::string_view text) {
  // Only while the link's events are recorded, so a finding never stands without its line.
  if (!file_.isOpen() || link_ == nullptr) return;
  WriteRecord(FindingRecord(kind, text, clockMs - startMs_));
}

void Transcript::WriteRecord(const std::string& record) {
  file_.write(record.data(), static_cast<qint64>(record.size()));
  // A reader (or a program that is killed next) sees every record as soon as it happened.
  file_.flush();
}

}  // namespace marlu
