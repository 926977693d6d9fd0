// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The link's traffic as the monitor keeps it: fixed rings of records filled by a listener of the
// link, and the texts each record is shown with. No Qt here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/com_link.h"

namespace marlu {

struct LinkRecord {
  enum class Kind : std::uint8_t { Opened, Received, Sent, Closed, Finding, Overflow, Malformed };
  Kind kind = Kind::Received;
  // Milliseconds since the link opened.
  std::uint32_t ms = 0;
  // The line's bytes (Opened: the port's name; Finding, Malformed: our text, UTF-8), at most
  // LinkTraffic::kKeptBytes of them.
  std::string text;
  // The full length in bytes; more than text.size() when the line was cut. Overflow: the bytes
  // thrown away (text is empty).
  std::size_t length = 0;
  // Received: what became of the line, and an accepted pose's motion time.
  LineFate fate = LineFate::Query;
  std::int32_t motionMs = 0;
  // Sent: the reply has lower-case letters, the robot moves.
  bool busy = false;
};

// Records in a ring of fixed capacity, oldest first. Slots keep their text's storage when records
// drop or move, so a ring that has been filled once never allocates again for lines that fit.
class RecordRing {
 public:
  RecordRing(std::size_t capacity, std::size_t reservedBytes);

  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return slots_.size(); }
  // 0 is the oldest record.
  const LinkRecord& At(std::size_t i) const { return slots_[Slot(i)]; }
  LinkRecord& At(std::size_t i) { return slots_[Slot(i)]; }

  // The slot of a new newest record; when the ring is full, the oldest record drops and its slot
  // is reused. The slot still holds the old contents: the caller sets every field.
  LinkRecord& Push();
  // Drops the `n` oldest records.
  void DropOldest(std::size_t n);
  void Clear() { DropOldest(size_); }

 private:
  std::size_t Slot(std::size_t i) const { return (head_ + i) % slots_.size(); }

  std::vector<LinkRecord> slots_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

// Keeps what the link does, from the link's listener: inside the pump, so inside drawing. Each
// event costs a copy into a slot of the ring and nothing else; the monitor takes the records from
// here at its own pace.
class LinkTraffic {
 public:
  static constexpr std::size_t kCapacity = 2000;
  // Lines are kept up to this length; a pose line with its line end and a reply fit many times.
  static constexpr std::size_t kKeptBytes = 256;

  LinkTraffic();

  // The listener.
  void Record(const LinkEvent& event);
  // What the posture checks found in the motion of an accepted pose line, as a record of its own
  // after the line's reply; `clockMs` is the toolkit clock.
  void RecordFinding(std::uint32_t clockMs, std::string_view text);

  // Records not yet taken, oldest first; at most kCapacity (older ones dropped).
  RecordRing& Waiting() { return waiting_; }
  // Every record ever made, taken or not; tells whether something new came.
  std::uint64_t Count() const { return count_; }

  bool LinkOpen() const { return open_; }
  // The name of the port of the open (or last) link.
  const std::string& PortName() const { return port_; }
  // Why the last port chosen did not open, "COM3: reason"; empty once a link has opened since.
  const std::string& OpenFailure() const { return openFailure_; }

 private:
  // A new record in the ring, counted: its time from the open, `text` as far as it is kept, and
  // every other field as a status query's.
  LinkRecord& Push(LinkRecord::Kind kind, std::uint32_t clockMs, std::string_view text);

  RecordRing waiting_;
  std::uint64_t count_ = 0;
  std::uint32_t openedAt_ = 0;
  bool open_ = false;
  std::string port_;
  std::string openFailure_;
};

// What the monitor shows in its columns, UTF-8.
std::string DirectionText(const LinkRecord& record);
std::string LineText(const LinkRecord& record);
std::string FateText(const LinkRecord& record);
// One record as a line of text: time, direction, what became of the line, and the line,
// tab-separated.
std::string RecordText(const LinkRecord& record);

}  // namespace marlu
