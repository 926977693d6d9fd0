// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controlling program's side of the link: status queries on a terminal or TCP peer (tcp_peer.h)
// of the program started as a process, or on the cable (pty_pair.h) a window in this process
// opens as COMn; junk, and the check of a flood's replies (what a reply must look like is in
// pose_lines.h).

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/deadline.h"
#include "support/pose_lines.h"
#include "support/program_process.h"
#include "support/pty_pair.h"
#include "support/tcp_peer.h"

namespace marlu::testing {

// Sends `bytes` and returns the one reply that comes back.
// A terminal peer or the window's cable (a TCP peer has its own Ask below).
template <class Cable>
std::string Ask(Cable& cable, const std::string& bytes) {
  if (!cable.Write(bytes)) return "write failed";
  return cable.Read(kReply, kWaitMs);
}

// Status queries until the robot stands; its reply then. A robot that never stands fails the
// test after the usual wait.
template <class Peer>
std::string WaitStanding(Peer& peer) {
  const Deadline deadline(kWaitMs);
  std::string reply;
  for (;;) {
    reply = Ask(peer, "\n");
    if (IsStanding(reply)) break;
    if (deadline.Passed()) {
      ADD_FAILURE() << "the robot did not stand within " << kWaitMs << " ms: " << reply;
      break;
    }
  }
  return reply;
}

inline std::string Ask(TcpPeer& peer, const std::string& bytes) { return peer.Ask(bytes); }

// A client that connects, sends `bytes` (if any) and closes at once, as health checks do.
inline void Touch(const std::string& address, const std::string& bytes = "\n") {
  TcpPeer peer(address);
  if (!bytes.empty()) peer.Write(bytes);
  peer.Socket().disconnectFromHost();
}

// `size` random bytes; line feeds strewn into the first half only.
inline std::string Junk(std::size_t size, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string junk(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    int b = byte(rng);
    if (i < size / 2 && b % 64 == 0) b = '\n';
    if (i >= size / 2 && b == '\n') b = 'n';
    junk[i] = static_cast<char>(b);
  }
  return junk;
}

// Random chunks of fewer than 256 bytes with line feeds strewn in, each sent once the replies to
// the one before have come: the program never overflows, so every line feed earns exactly one
// reply, whatever the junk around it. Returns the replies.
template <class Peer>
std::string PacedJunk(Peer& peer, std::mt19937& rng, int chunks, std::size_t& lineFeeds) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> size(1, 200);
  std::string replies;
  lineFeeds = 0;
  const Deadline deadline(kWaitMs);
  for (int c = 0; c < chunks; ++c) {
    std::string chunk(static_cast<std::size_t>(size(rng)), '\0');
    for (char& ch : chunk) {
      int b = byte(rng);
      if (b % 16 == 0) b = '\n';
      ch = static_cast<char>(b);
      if (b == '\n') ++lineFeeds;
    }
    peer.Write(chunk);
    replies += peer.Read(lineFeeds * kReply - replies.size(), deadline.MsLeft());
    if (replies.size() != lineFeeds * kReply) break;
    if (deadline.Passed()) {
      ADD_FAILURE() << "the replies to " << c + 1 << " of " << chunks << " chunks took " << kWaitMs
                    << " ms";
      break;
    }
  }
  return replies;
}

// Cuts the replies that came back during a flood; every one must be whole and well-formed.
inline void ExpectWellFormedReplies(const std::string& replies) {
  EXPECT_EQ(replies.size() % kReply, 0u) << "a torn reply";
  for (std::size_t i = 0; i + kReply <= replies.size(); i += kReply) {
    EXPECT_TRUE(WellFormed(replies.substr(i, kReply))) << replies.substr(i, kReply);
  }
}

}  // namespace marlu::testing
