// SPDX-License-Identifier: GPL-3.0-or-later
// The link served while a frame waits for its display slot, on a fake clock and a port whose
// input arrives at scripted moments.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "link/com_link.h"
#include "support/case_names.h"
#include "support/fake_toolkit.h"

namespace marlu {
namespace {

// A port on the fake clock: input arrives at given readings, and waiting for it moves the clock
// on to the arrival or to the end of the wait. Each reply is kept with the reading it went out at.
class TimedPort : public SerialDevice {
 public:
  explicit TimedPort(testing::FakeToolkit& toolkit) : toolkit_(toolkit) {}

  std::deque<std::pair<std::uint32_t, std::string>> arrivals;
  std::vector<std::pair<std::uint32_t, std::string>> replies;
  // Fails every wait at once, as a port does whose peer has hung up.
  bool failsAtOnce = false;
  // Reports input that it never hands over.
  bool stuck = false;
  int waits = 0;

  bool Open(const std::string&) override { return true; }
  bool GetState() override { return true; }
  bool SetState(std::int32_t) override { return true; }
  bool SetTimeouts(int, int) override { return true; }
  void Purge() override { input_.clear(); }
  bool ClearError(std::int64_t& waiting) override {
    Arrive();
    waiting = static_cast<std::int64_t>(input_.size());
    return !failsAtOnce;
  }
  bool WaitForInput(int maxMs) override {
    ++waits;
    if (failsAtOnce) return false;
    Arrive();
    if (!input_.empty()) return true;
    const std::uint32_t end = toolkit_.now + static_cast<std::uint32_t>(maxMs);
    if (!arrivals.empty() && static_cast<std::int32_t>(arrivals.front().first - end) <= 0) {
      toolkit_.now = arrivals.front().first;
      Arrive();
      return true;
    }
    toolkit_.now = end;
    return false;
  }
  bool Read(char* buffer, std::int64_t count) override {
    if (stuck) return false;
    input_.copy(buffer, static_cast<std::size_t>(count));
    input_.erase(0, static_cast<std::size_t>(count));
    return true;
  }
  bool Write(std::string_view bytes) override {
    replies.emplace_back(toolkit_.now, std::string(bytes));
    return true;
  }
  void Close() override {}

 private:
  void Arrive() {
    while (!arrivals.empty() &&
           static_cast<std::int32_t>(arrivals.front().first - toolkit_.now) <= 0) {
      input_ += arrivals.front().second;
      arrivals.pop_front();
    }
  }

  testing::FakeToolkit& toolkit_;
  std::string input_;
};

// How the port behaves in a case.
enum class Port {
  kClosed,
  kWorking,
  // The drawing code looked at it, finding nothing, in the millisecond the wait begins.
  kLookedAtJustBefore,
  // Every wait fails at once, as when the peer has hung up.
  kFailsAtOnce,
  // Reports input that it never hands over.
  kStuck,
};

struct ServeCase {
  const char* name;
  Port port = Port::kWorking;
  std::uint32_t lastLineAgo = 200;  // since the last answered line, when the wait begins
  std::vector<std::pair<std::uint32_t, std::string>> arrivals = {};  // from the wait's start
  std::vector<std::pair<std::uint32_t, std::string>> replies = {};   // when each went out
  int maxWaits = 2;  // on the port: each is one wake
};

void PrintTo(const ServeCase& c, std::ostream* os) { *os << c.name; }

class ComLinkServeTest : public ::testing::TestWithParam<ServeCase> {};

// Every case waits for a slot 17 ms ahead, starting at 5000.
TEST_P(ComLinkServeTest, AnswersDuringTheWaitAndSleepsOtherwise) {
  const ServeCase& c = GetParam();
  constexpr std::uint32_t kStart = 5000;
  constexpr std::uint32_t kSlot = kStart + 17;
  testing::FakeToolkit toolkit;
  auto* port = new TimedPort(toolkit);
  RobotCom2 com{std::unique_ptr<SerialDevice>(port)};
  ComLink link{toolkit, com, [](std::string& line, std::int16_t) { return "re:" + line; }, nullptr};
  if (c.port != Port::kClosed) {
    ASSERT_TRUE(com.OpenCom(3, 38400, 100));
  }
  toolkit.now = kStart;
  link.LastLineTime = kStart - c.lastLineAgo;
  if (c.port == Port::kLookedAtJustBefore) link.ComPump();
  for (const auto& [at, text] : c.arrivals) port->arrivals.emplace_back(kStart + at, text);
  port->failsAtOnce = c.port == Port::kFailsAtOnce;
  port->stuck = c.port == Port::kStuck;

  link.ServeUntil(kSlot);

  EXPECT_EQ(toolkit.now, kSlot) << "returns as the slot begins, not sooner or later";
  std::vector<std::pair<std::uint32_t, std::string>> expected;
  for (const auto& [at, text] : c.replies) expected.emplace_back(kStart + at, text);
  EXPECT_EQ(port->replies, expected);
  EXPECT_LE(port->waits, c.maxWaits) << "sleeps, does not spin";
  EXPECT_EQ(toolkit.processCount, 0) << "no window events inside drawing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComLinkServeTest,
    ::testing::Values(ServeCase{.name = "ALineDuringTheWaitIsAnsweredAsItComes",
                                .arrivals = {{5, "q\n"}},
                                .replies = {{5, "re:q"}}},
                      ServeCase{.name = "OneWaitingAlreadyIsAnsweredAtOnce",
                                .arrivals = {{0, "p\n"}},
                                .replies = {{0, "re:p"}}},
                      ServeCase{.name = "OneThatCameWithinTheMillisecondOfAnEmptyLookIsAnswered",
                                .port = Port::kLookedAtJustBefore,
                                .arrivals = {{0, "e\n"}},
                                .replies = {{0, "re:e"}}},
                      ServeCase{.name = "AfterAnAnswerTheGateIsShutFor80Ms",
                                .arrivals = {{3, "a\n"}, {9, "b\n"}},
                                .replies = {{3, "re:a"}}},
                      ServeCase{.name = "ALineBehindTheShutGateGoesOutAsItOpens",
                                .lastLineAgo = 70,
                                .arrivals = {{2, "c\n"}},
                                .replies = {{10, "re:c"}}},
                      ServeCase{.name = "HalfALineWaitsForItsLineFeed",
                                .arrivals = {{2, "ha"}, {6, "lf\n"}},
                                .replies = {{6, "re:half"}},
                                .maxWaits = 3},
                      ServeCase{.name = "NothingComes", .maxWaits = 1},
                      ServeCase{.name = "NoPortOpenIsAPlainSleep",
                                .port = Port::kClosed,
                                .arrivals = {{1, "x\n"}},
                                .maxWaits = 0},
                      ServeCase{.name = "APortThatFailsAtOnceIsNotAskedAgain",
                                .port = Port::kFailsAtOnce,
                                .arrivals = {{1, "x\n"}},
                                .maxWaits = 1},
                      ServeCase{.name = "InputThePumpCannotTakeIsNotWaitedOnAgain",
                                .port = Port::kStuck,
                                .arrivals = {{1, "x\n"}},
                                .maxWaits = 1}),
    testing::CaseName());

TEST(ComLinkServe, ClosingTheWindowEndsTheWait) {
  testing::FakeToolkit toolkit;
  auto* port = new TimedPort(toolkit);
  RobotCom2 com{std::unique_ptr<SerialDevice>(port)};
  ComLink link{toolkit, com, [](std::string& line, std::int16_t) { return line; }, nullptr};
  ASSERT_TRUE(com.OpenCom(3, 38400, 100));
  toolkit.now = 1000;
  toolkit.shutdown = true;
  link.ServeUntil(1017);
  EXPECT_EQ(toolkit.now, 1000u);
  EXPECT_EQ(port->waits, 0);
}

}  // namespace
}  // namespace marlu
