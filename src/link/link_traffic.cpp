// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/link_traffic.h"

#include <algorithm>

#include "common/visible_bytes.h"

namespace marlu {

// A capacity of 0 becomes 1, so the modulo in Slot never divides by zero. Each slot's text
// reserves `reservedBytes` here, so later assigns of kept lines reuse that storage.
RecordRing::RecordRing(std::size_t capacity, std::size_t reservedBytes)
    : slots_(std::max<std::size_t>(capacity, 1)) {
  for (LinkRecord& r : slots_) r.text.reserve(reservedBytes);
}

LinkRecord& RecordRing::Push() {
  // When the ring is full, the head moves past the oldest record and the count drops by one, so
  // the new record lands in the slot the oldest held. Example: capacity 3, head 0, size 3 gives
  // head 1, size stays 3, and Slot(2) = (1+2)%3 = 0.
  if (size_ == slots_.size()) {
    head_ = (head_ + 1) % slots_.size();
    --size_;
  }
  ++size_;
  return slots_[Slot(size_ - 1)];
}

void RecordRing::DropOldest(std::size_t n) {
  // An `n` larger than the size is cut to the size, so Clear and over-large drops leave an empty
  // ring without error.
  n = std::min(n, size_);
  head_ = (head_ + n) % slots_.size();
  size_ -= n;
}

LinkTraffic::LinkTraffic() : waiting_(kCapacity, kKeptBytes) {
  // Room for any port or endpoint name, so an open costs the listener no allocation either.
  port_.reserve(64);
}

LinkRecord& LinkTraffic::Push(LinkRecord::Kind kind, std::uint32_t clockMs, std::string_view text) {
  LinkRecord& r = waiting_.Push();
  r.kind = kind;
  // The clock wraps; the difference does not.
  r.ms = clockMs - openedAt_;
  // Only kKeptBytes are kept, but length holds the full size so LineText can mark the cut.
  // Example: a 300-byte line keeps 256 bytes with length 300.
  r.text.assign(text.substr(0, kKeptBytes));
  r.length = text.size();
  // These fields are reset because a reused slot still holds an old record's values; Record
  // overwrites them for link events.
  r.fate = LineFate::Query;
  r.motionMs = 0;
  r.busy = false;
  // count_ also counts records that the ring later drops, so Count keeps growing while Waiting
  // stays at most kCapacity.
  ++count_;
  return r;
}

void LinkTraffic::Record(const LinkEvent& event) {
  LinkRecord::Kind kind = LinkRecord::Kind::Received;
  switch (event.kind) {
    case LinkEvent::Kind::OpenFailed:
      // Shown on the monitor's state line rather than as a record: no link was there.
      openFailure_.assign(event.text);
      openFailure_ += ": ";
      openFailure_ += event.reason;
      // No record is made, but the count still moves, so a monitor comparing Count sees that
      // OpenFailure changed.
      ++count_;
      return;
    case LinkEvent::Kind::Opened:
      kind = LinkRecord::Kind::Opened;
      // openedAt_ is set before the Push below, so the Opened record itself gets ms 0 and every
      // later record is measured from this open.
      openedAt_ = event.ms;
      open_ = true;
      port_.assign(event.text);
      openFailure_.clear();
      break;
    case LinkEvent::Kind::Received:
      kind = LinkRecord::Kind::Received;
      break;
    case LinkEvent::Kind::Replied:
      kind = LinkRecord::Kind::Sent;
      break;
    case LinkEvent::Kind::Closed:
      kind = LinkRecord::Kind::Closed;
      // port_ is kept, so PortName still names the last link after it closes.
      open_ = false;
      break;
    case LinkEvent::Kind::Overflow:
      kind = LinkRecord::Kind::Overflow;
      break;
    case LinkEvent::Kind::Malformed: {
      LinkRecord& m = Push(LinkRecord::Kind::Malformed, event.ms, event.reason);
      // The reason is our own text; length is set to the kept size, so the record never counts as
      // a cut line.
      m.length = m.text.size();
      return;
    }
  }
  LinkRecord& r = Push(kind, event.ms, event.text);
  // For an overflow, length holds the bytes thrown away rather than a text length; FateText shows
  // it.
  if (event.kind == LinkEvent::Kind::Overflow) r.length = static_cast<std::size_t>(event.bytes);
  r.fate = event.fate;
  r.motionMs = event.motionMs;
  r.busy = event.busy;
}

void LinkTraffic::RecordFinding(std::uint32_t clockMs, std::string_view text) {
  LinkRecord& r = Push(LinkRecord::Kind::Finding, clockMs, text);
  // As with Malformed, length is the kept text's size, so a finding never shows as cut.
  r.length = r.text.size();
}

std::string DirectionText(const LinkRecord& record) {
  switch (record.kind) {
    case LinkRecord::Kind::Opened:
      return "開始";
    case LinkRecord::Kind::Received:
      return "受信";
    case LinkRecord::Kind::Sent:
      return "送信";
    case LinkRecord::Kind::Closed:
      return "終了";
    case LinkRecord::Kind::Finding:
      return "姿勢";
    case LinkRecord::Kind::Overflow:
    // Both come from incoming bytes, so they show in the received direction.
    case LinkRecord::Kind::Malformed:
      return "受信";
  }
  return {};
}

std::string LineText(const LinkRecord& record) {
  // Our own text, not the link's bytes.
  if (record.kind == LinkRecord::Kind::Finding) return record.text;
  if (record.kind == LinkRecord::Kind::Overflow || record.kind == LinkRecord::Kind::Malformed) {
    return {};
  }
  // The link's bytes go through VisibleBytes; a cut line gets a marker with its full byte count
  // appended.
  std::string text = VisibleBytes(record.text);
  if (record.length > record.text.size()) {
    text += "…（全" + std::to_string(record.length) + "バイト）";
  }
  return text;
}

std::string FateText(const LinkRecord& record) {
  if (record.kind == LinkRecord::Kind::Sent) return record.busy ? "動作中" : "";
  if (record.kind == LinkRecord::Kind::Overflow) {
    return "受信あふれ（" + std::to_string(record.length) + " バイトを破棄）";
  }
  if (record.kind == LinkRecord::Kind::Malformed) return "不正な姿勢行（" + record.text + "）";
  // Opened, Closed and Finding records have no fate column.
  if (record.kind != LinkRecord::Kind::Received) return {};
  switch (record.fate) {
    case LineFate::Accepted:
      return "受付（動作時間 " + std::to_string(record.motionMs) + " ms）";
    case LineFate::Busy:
      return "動作中のため破棄";
    case LineFate::Query:
      return "状態の問い合わせ";
  }
  return {};
}

std::string RecordText(const LinkRecord& record) {
  return std::to_string(record.ms) + '\t' + DirectionText(record) + '\t' + FateText(record) + '\t' +
         LineText(record);
}

}  // namespace marlu
