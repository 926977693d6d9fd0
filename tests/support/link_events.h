// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Link events as the link reports them to its listeners, for the tests of what listens.

#include <cstdint>
#include <string_view>

#include "link/com_link.h"

namespace marlu::testing {

inline LinkEvent Event(LinkEvent::Kind kind, std::uint32_t ms, std::string_view text = {}) {
  LinkEvent e;
  e.kind = kind;
  e.ms = ms;
  e.text = text;
  return e;
}

inline LinkEvent Received(std::uint32_t ms, std::string_view text, LineFate fate,
                          std::int32_t motionMs = 0) {
  LinkEvent e = Event(LinkEvent::Kind::Received, ms, text);
  e.fate = fate;
  e.motionMs = motionMs;
  return e;
}

inline LinkEvent Replied(std::uint32_t ms, std::string_view text, bool busy) {
  LinkEvent e = Event(LinkEvent::Kind::Replied, ms, text);
  e.busy = busy;
  return e;
}

}  // namespace marlu::testing
