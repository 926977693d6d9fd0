// SPDX-License-Identifier: GPL-3.0-or-later
// The receive pump's timing and control flow, on a fake clock and a scripted port.
#include "link/com_link.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include "support/fake_toolkit.h"
#include "support/scripted_port.h"

namespace marlu {
namespace {

using testing::ScriptedPort;

class ComLinkTest : public ::testing::Test {
 protected:
  testing::FakeToolkit toolkit;
  ScriptedPort* port = new ScriptedPort;
  RobotCom2 com{std::unique_ptr<SerialDevice>(port)};
  std::vector<std::string> lines;
  std::vector<bool> shown;
  std::function<void()> duringMotion;
  ComLink link{toolkit, com,
               [this](std::string& line, std::int16_t mode) {
                 EXPECT_EQ(mode, 0);
                 lines.push_back(line);
                 if (duringMotion) duringMotion();
                 return "reply:" + line + ";";
               },
               [this](bool open) { shown.push_back(open); }};

  void SetUp() override {
    toolkit.now = 100000;
    ASSERT_TRUE(com.OpenCom(3, 38400, 100));
  }

  // Scripts the link loop's rounds of event processing, each posted by the one before: a round
  // advances the clock by `stepMs` and runs `each`; the first puts `input` on the port; round
  // `last` runs `end` and asks for no further round.
  void ScriptRounds(std::uint32_t stepMs, std::string input, int last, std::function<void()> end,
                    std::function<void()> each = nullptr) {
    round_ = [this, stepMs, input, last, end, each] {
      toolkit.now += stepMs;
      if (each) each();
      if (++rounds_ == 1) port->input = input;
      if (rounds_ == last) {
        end();
        return;
      }
      toolkit.Post(round_);
    };
    toolkit.Post(round_);
  }

 private:
  int rounds_ = 0;
  std::function<void()> round_;
};

TEST_F(ComLinkTest, AnswersEveryLineInOrderThenWaits80Ms) {
  port->input = "a\r\nb\n\nhalf";
  link.ComPump();
  EXPECT_EQ(lines, (std::vector<std::string>{"a\r", "b", ""}));
  EXPECT_EQ(port->output, "reply:a\r;reply:b;reply:;");
  EXPECT_EQ(link.RecvBuf, "half");
  EXPECT_EQ(link.LastLineTime, 100000u);

  port->input = "-line\n";
  int reads = port->reads;
  toolkit.now += 79;
  link.ComPump();
  EXPECT_EQ(port->reads, reads) << "within 80 ms of the last answer the port is not read";
  toolkit.now += 1;
  link.ComPump();
  EXPECT_EQ(lines.back(), "half-line");
  // Text without a line feed gets nothing; the gate stays open while no line was answered.
  port->input = "x";
  toolkit.now += 80;
  link.ComPump();
  toolkit.now += 1;
  port->input = "y";
  link.ComPump();
  EXPECT_EQ(link.RecvBuf, "xy");
  EXPECT_EQ(lines.size(), 4u);
}

TEST_F(ComLinkTest, GateSurvivesTheClockWrapping) {
  link.LastLineTime = 0xFFFFFFF0u;
  port->input = "q\n";
  toolkit.now = 0x30;  // 64 ms later
  link.ComPump();
  EXPECT_TRUE(lines.empty());
  toolkit.now = 0x40;  // 80 ms later
  link.ComPump();
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(ComLinkTest, DrawingReachesThePumpEvery32ndCall) {
  int reads = port->reads;
  for (int i = 0; i < ComLink::kDrawCallsPerPump * 4; ++i) {
    toolkit.now += 1;  // a fresh millisecond each time, so no look is skipped for that
    link.ComPumpFromDrawing();
  }
  EXPECT_EQ(port->reads - reads, 4);
  port->input = "drawn\n";
  toolkit.now += 1;
  for (int i = 0; i < ComLink::kDrawCallsPerPump; ++i) link.ComPumpFromDrawing();
  EXPECT_EQ(lines, (std::vector<std::string>{"drawn"}));
}

TEST_F(ComLinkTest, PumpDoesNotRunInsideItself) {
  int nested = 0;
  duringMotion = [&] {
    ++nested;
    port->input = "inner\n";
    toolkit.now += 1000;
    link.ComPump();
  };
  port->input = "outer\n";
  link.ComPump();
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"outer"}));
  EXPECT_FALSE(link.PumpBusy);
}

TEST_F(ComLinkTest, ClosedPortReadsNothingAndBufferSurvives) {
  port->input = "@01A";
  link.ComPump();
  com.CloseCom();
  port->input = "1\n";
  toolkit.now += 1000;
  link.ComPump();
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(link.RecvBuf, "@01A");
  ASSERT_TRUE(com.OpenCom(3, 38400, 100));
  port->input = "11\n";
  link.ComPump();
  EXPECT_EQ(lines, (std::vector<std::string>{"@01A11"}));
}

TEST_F(ComLinkTest, LinkLoopRunsUntilTheEndButton) {
  // The third round presses the button; "hello" comes after the opening purged what waited.
  ScriptRounds(
      1, "hello\n", 3, [&] { link.ComBtn_Click(); }, [&] { EXPECT_TRUE(link.LinkLoopRunning()); });
  link.Com_Click("COM3");
  EXPECT_FALSE(com.IsComOpen());
  EXPECT_FALSE(link.LinkLoopRunning());
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
  EXPECT_EQ(lines, (std::vector<std::string>{"hello"}));
  EXPECT_GE(toolkit.waitCount, 3);
}

TEST_F(ComLinkTest, LinkLoopLooksAfterEveryWake) {
  // The look before the loop's sleep finds nothing; the line that wakes it comes within the same
  // millisecond. The port took it in while waking the loop and will not wake it again, so a loop
  // that did not look now would sleep with the line unanswered.
  ScriptRounds(0, "q\n", 2, [&] { link.ComBtn_Click(); });
  link.Com_Click("COM3");
  EXPECT_EQ(lines, (std::vector<std::string>{"q"}));
}

TEST_F(ComLinkTest, ChoiceIgnoredWhileAMotionRuns) {
  com.CloseCom();
  toolkit.runTimer = true;
  link.Com_Click("COM3");
  EXPECT_FALSE(com.IsComOpen());
  EXPECT_TRUE(shown.empty());
}

TEST_F(ComLinkTest, FailedOpenLeavesThePanelAlone) {
  link.Com_Click("COM選択");  // last character is no digit: port 0
  EXPECT_FALSE(com.IsComOpen());
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(com.ComErrText(), "Failed to Open COM Port.");
}

TEST_F(ComLinkTest, ShutdownEndsTheLinkAndReleasesThePort) {
  toolkit.Post([&] { toolkit.shutdown = true; });
  link.Com_Click("COM3");
  EXPECT_FALSE(com.IsComOpen());
}

TEST_F(ComLinkTest, ListenersSeeEveryLineItsFateAndItsReply) {
  // The motion stand-in accepts like Motion: a line of more than 3 characters while idle.
  duringMotion = [&] {
    if (lines.back().size() > 3 && !toolkit.runTimer) toolkit.runTimer = true;
  };
  std::vector<std::string> seen;
  const int id = link.AddListener([&](const LinkEvent& e) {
    static const char* kinds[] = {"open",     "in",          "out",      "close",
                                  "overflow", "open-failed", "malformed"};
    static const char* fates[] = {"query", "accepted", "busy"};
    std::string r = std::string(kinds[static_cast<int>(e.kind)]) + " " + std::string(e.text);
    if (e.kind == LinkEvent::Kind::Received) {
      r += std::string(" ") + fates[static_cast<int>(e.fate)] + " " + std::to_string(e.motionMs);
    }
    if (e.kind == LinkEvent::Kind::Replied && e.busy) r += " busy";
    seen.push_back(r);
  });
  com.CloseCom();
  ScriptRounds(100, "\r\n@30A80\r\n@00A\n", 3, [&] { link.ComBtn_Click(); });
  link.Com_Click("COM3");
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "open COM3",
                      "in \r\n query 0",
                      "out reply:\r;",
                      "in @30A80\r\n accepted 768",
                      "out reply:@30A80\r; busy",
                      // Channels 2 to 24 are blank: read as 0.
                      "malformed B-X",
                      "in @00A\n busy 0",
                      "out reply:@00A; busy",
                      "close ",
                  }));
  link.RemoveListener(id);
  toolkit.now += 100;
  ASSERT_TRUE(com.OpenCom(3, 38400, 100));
  port->input = "\n";
  link.ComPump();
  EXPECT_EQ(seen.size(), 9u) << "a removed listener hears nothing";
}

TEST_F(ComLinkTest, IdleWaitOpensWithTheGate) {
  link.LastLineTime = toolkit.now - 30;
  EXPECT_EQ(link.IdleWaitMs(), 50u);
  link.LastLineTime = toolkit.now - 80;
  EXPECT_GT(link.IdleWaitMs(), 80u);
}

TEST_F(ComLinkTest, PortNamedOnTheCommandLineOpensWithoutTheLoop) {
  std::vector<std::string> seen;
  link.AddListener([&](const LinkEvent& e) {
    if (e.kind == LinkEvent::Kind::Opened) seen.push_back("open " + std::string(e.text));
    if (e.kind == LinkEvent::Kind::Closed) seen.push_back("close");
  });
  struct Case {
    const char* endpoint;
    const char* peerAddress;
    const char* opensAs;
  };
  const Case cases[] = {
      {"COM3", "", "open COM3"},
      {"/dev/ttyUSB0", "", "open /dev/ttyUSB0"},
      {"pty", "/dev/pts/7", "open /dev/pts/7"},
      {"tcp:0", "tcp:127.0.0.1:40123", "open tcp:127.0.0.1:40123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint);
    seen.clear();
    shown.clear();
    port->peerAddress = c.peerAddress;
    ASSERT_TRUE(link.OpenLink(c.endpoint));
    EXPECT_EQ(port->opened, c.endpoint) << "handed to the device as it stands";
    EXPECT_TRUE(com.IsComOpen());
    EXPECT_FALSE(link.LinkLoopRunning());
    EXPECT_EQ(shown, (std::vector<bool>{true}));
    // The port that was open (the fixture's, or the last case's) was closed first.
    EXPECT_EQ(seen, (std::vector<std::string>{"close", c.opensAs}));
  }
}

TEST_F(ComLinkTest, PortThatCannotBeOpenedChangesNothing) {
  com.CloseCom();
  port->openFails = true;
  EXPECT_FALSE(link.OpenLink("tcp:5000"));
  EXPECT_FALSE(com.IsComOpen());
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(com.ComErrText(), "Failed to Open COM Port.");
  EXPECT_EQ(com.ComOpenFailure(), "busy port");
}

TEST_F(ComLinkTest, RunLinkAnswersUntilTheWindowCloses) {
  com.CloseCom();
  ASSERT_TRUE(link.OpenLink("pty"));
  ScriptRounds(100, "q\n", 3, [&] { toolkit.shutdown = true; });
  link.RunLink();
  EXPECT_EQ(lines, (std::vector<std::string>{"q"}));
  EXPECT_FALSE(com.IsComOpen()) << "released";
}

TEST_F(ComLinkTest, ANewPeerDoesNotInheritTheHalfLineOfTheOneThatLeft) {
  port->input = "@10A4";
  link.ComPump();
  EXPECT_EQ(link.RecvBuf, "@10A4");
  port->peerChanged = true;
  port->input = "\n";
  toolkit.now += 1;
  link.ComPump();
  EXPECT_EQ(lines, (std::vector<std::string>{""})) << "a status query of its own";
  // Without a change of peer the half line waits for its end, as on a serial line.
  port->input = "@10A4";
  toolkit.now += 100;
  link.ComPump();
  port->input = "0\n";
  toolkit.now += 1;
  link.ComPump();
  EXPECT_EQ(lines.back(), "@10A40");
}

}  // namespace
}  // namespace marlu
