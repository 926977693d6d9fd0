#include "app/transcript.h"

#include <cstdio>

namespace marlu {

std::string EscapedBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() + 8);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\\') {
      out += "\\\\";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b >= 0x20 && b < 0x7F) {
      out.push_back(c);
    } else {
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return out;
}

std::string TranscriptRecord(const LinkEvent& event, std::uint32_t sinceStartMs) {
  std::string record = std::to_string(sinceStartMs);
  switch (event.kind) {
    case LinkEvent::Kind::Opened:
      record += " open " + EscapedBytes(event.text);
      break;
    case LinkEvent::Kind::Received:
      record += " in " + EscapedBytes(event.text);
      break;
    case LinkEvent::Kind::Replied:
      record += " out " + EscapedBytes(event.text);
      break;
    case LinkEvent::Kind::Closed:
      record += " close";
      break;
  }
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

void Transcript::Write(const LinkEvent& event) {
  if (!file_.isOpen()) return;
  const std::string record = TranscriptRecord(event, event.ms - startMs_);
  file_.write(record.data(), static_cast<qint64>(record.size()));
  // A reader (or a program that is killed next) sees every record as soon as it happened.
  file_.flush();
}

}  // namespace marlu
