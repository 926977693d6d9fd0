// SPDX-License-Identifier: GPL-3.0-or-later
// The port module's own steps, through a device that does what it is told: the order of the
// driver calls, and the failures that no real terminal can be made to show.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "link/robot_com2.h"
#include "link/serial_device.h"

namespace marlu {
namespace {

// A device that does what it is told and records what it was asked.
class ScriptedDevice : public SerialDevice {
 public:
  // A reference into the Scripted holder's vector, so the test can still read the log after
  // RobotCom2 takes ownership of the device.
  std::vector<std::string>& log;
  // A call fails when its log entry starts with this prefix. An empty prefix would match
  // everything, which is why Step also requires failAt to be non-empty.
  std::string failAt;
  // The byte count that ClearError reports as waiting; RecovCom's Read then fills that many 'r'
  // bytes.
  std::int64_t waiting = 0;
  // Runs before Write logs its step, so a test can call back into RobotCom2 while a send is under
  // way.
  std::function<void()> duringWrite;

  explicit ScriptedDevice(std::vector<std::string>& l) : log(l) {}

  bool Open(const std::string& name) override { return Step("Open " + name); }
  bool GetState() override { return Step("GetState"); }
  bool SetState(std::int32_t baud) override { return Step("SetState " + std::to_string(baud)); }
  bool SetTimeouts(int interval, int total) override {
    return Step("SetTimeouts " + std::to_string(interval) + " " + std::to_string(total));
  }
  // Purge and Close return nothing, so a failAt that matches them is logged but changes no
  // outcome.
  void Purge() override { Step("Purge"); }
  bool ClearError(std::int64_t& w) override {
    w = waiting;
    return Step("ClearError");
  }
  bool WaitForInput(int ms) override { return Step("WaitForInput " + std::to_string(ms)); }
  bool Read(char* buffer, std::int64_t count) override {
    for (std::int64_t i = 0; i < count; ++i) buffer[i] = 'r';
    return Step("Read " + std::to_string(count));
  }
  bool Write(std::string_view bytes) override {
    if (duringWrite) duringWrite();
    return Step("Write " + std::string(bytes));
  }
  void Close() override { Step("Close"); }

 private:
  // Every call is logged, including one that fails. A failing step is therefore the last entry
  // before any Close that follows it.
  bool Step(std::string what) {
    const bool fail = what.rfind(failAt, 0) == 0 && !failAt.empty();
    log.push_back(std::move(what));
    return !fail;
  }
};

// Members are built in declaration order, so log exists before the device that refers to it. The
// raw device pointer stays usable for scripting after the unique_ptr hands ownership to com.
struct Scripted {
  std::vector<std::string> log;
  ScriptedDevice* device;
  RobotCom2 com;
  Scripted() : device(new ScriptedDevice(log)), com(std::unique_ptr<SerialDevice>(device)) {}
};

// A failed Open logs no Close, while each later failing step closes the port before returning. The
// timeouts step receives 50 as its interval and the 70 passed in as its total. An empty text marks
// the one case that should succeed.
TEST(ComOpenSteps, EachFailingStepHasItsCodeAndReleasesThePort) {
  using Log = std::vector<std::string>;
  const Log all = {"Open COM5", "GetState", "SetState 38400", "SetTimeouts 50 70", "Purge"};
  struct Case {
    const char* failAt;
    const char* text;
    Log log;
  };
  const Case cases[] = {
      {"", "", all},
      {"Open", "Failed to Open COM Port.", {"Open COM5"}},
      {"GetState", "Failed to GetCommState.", {"Open COM5", "GetState", "Close"}},
      {"SetState", "Failed to SetCommState.", {"Open COM5", "GetState", "SetState 38400", "Close"}},
      {"SetTimeouts",
       "Failed to SetCommTimeouts.",
       {"Open COM5", "GetState", "SetState 38400", "SetTimeouts 50 70", "Close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failAt);
    Scripted s;
    s.device->failAt = c.failAt;
    EXPECT_EQ(s.com.OpenCom(5, 38400, 70), c.text[0] == '\0');
    EXPECT_EQ(s.com.IsComOpen(), c.text[0] == '\0');
    EXPECT_EQ(s.com.ComErrText(), c.text);
    EXPECT_EQ(s.log, c.log);
  }
}

// OpenPort first closes the port OpenCom left open, then takes the same steps by name. The total
// timeout of 0 reaches the device as 100.
TEST(ComOpenSteps, APortOpenedByNameTakesTheSameSteps) {
  using Log = std::vector<std::string>;
  struct Case {
    const char* failAt;
    const char* text;
    Log log;
  };
  const Case cases[] = {
      {"", "", {"Open tcp:5000", "GetState", "SetState 38400", "SetTimeouts 50 100", "Purge"}},
      {"Open", "Failed to Open COM Port.", {"Open tcp:5000"}},
      {"SetState",
       "Failed to SetCommState.",
       {"Open tcp:5000", "GetState", "SetState 38400", "Close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failAt);
    Scripted s;
    ASSERT_TRUE(s.com.OpenCom(2, 38400, 100));
    s.log.clear();
    s.device->failAt = c.failAt;
    EXPECT_EQ(s.com.OpenPort("tcp:5000", 38400, 0), c.text[0] == '\0');
    EXPECT_EQ(s.com.ComErrText(), c.text);
    EXPECT_EQ(s.com.ComTotalTimeout(), 100) << "below 1 means 100";
    Log expected = {"Close"};  // the port that was open goes first
    expected.insert(expected.end(), c.log.begin(), c.log.end());
    EXPECT_EQ(s.log, expected);
  }
}

// The hook removes itself before re-entering SendCom. The log shows that the refused inner send
// reached the device not at all.
TEST(ComSendSteps, SendWhileSendingIsRefused) {
  Scripted s;
  ASSERT_TRUE(s.com.OpenCom(1, 38400, 100));
  std::string inner;
  s.device->duringWrite = [&] {
    s.device->duringWrite = nullptr;
    EXPECT_TRUE(s.com.ComSending());
    s.com.SendCom("inner");
    inner = s.com.ComErrText();
  };
  s.log.clear();
  s.com.SendCom("outer");
  EXPECT_EQ(inner, "Now Recieving.");
  EXPECT_EQ(s.log, (std::vector<std::string>{"ClearError", "Write outer"}));
  EXPECT_FALSE(s.com.ComSending());
  // The refusal stands: a send that succeeds does not clear it afterwards.
  EXPECT_EQ(s.com.ComErrText(), "Now Recieving.");
}

// A failed ClearError records its text, but the Write still follows it.
TEST(ComSendSteps, FailedClearErrorIsReportedButTheBytesStillGo) {
  Scripted s;
  ASSERT_TRUE(s.com.OpenCom(1, 38400, 100));
  s.device->failAt = "ClearError";
  s.log.clear();
  s.com.SendCom("abc");
  EXPECT_EQ(s.com.ComErrText(), "Failed to ClearCommError.");
  EXPECT_EQ(s.log, (std::vector<std::string>{"ClearError", "Write abc"}));
}

// The read asks for exactly the 5 bytes ClearError reported waiting. When the read fails, RecvCom
// returns an empty string and records its error text.
TEST(ComRecvSteps, ReadsExactlyWhatWaitsAndReportsAFailedRead) {
  Scripted s;
  ASSERT_TRUE(s.com.OpenCom(1, 38400, 100));
  s.device->waiting = 5;
  s.log.clear();
  EXPECT_EQ(s.com.RecvCom(), "rrrrr");
  EXPECT_EQ(s.log, (std::vector<std::string>{"ClearError", "Read 5"}));
  EXPECT_EQ(s.com.ComErrText(), "");

  s.device->failAt = "Read";
  EXPECT_EQ(s.com.RecvCom(), "");
  EXPECT_EQ(s.com.ComErrText(), "Failed to Recieve.");
}

TEST(ComErrorTable, CodesPickTheirTexts) {
  const char* const texts[] = {
      "Failed to Open COM Port.", "COM Port isn't Open.",         "Failed to GetCommState.",
      "Failed to SetCommState.",  "Failed to SetCommTimeouts.",   "Now Recieving.",
      "Failed to Send.",          "Failed to Recieve.",           "Failed to ClearCommError.",
      "Failed to PurgeComm.",     "Failed to GetCommProperties.",
  };
  Scripted s;
  // Codes 0 to 10 pick their texts in table order. Any code outside that range, such as 11, -1 or
  // 32767, falls back to the text at index 10.
  for (std::int16_t code = 0; code <= 10; ++code) {
    s.com.SetComError(code);
    EXPECT_EQ(s.com.ComErrText(), texts[code]) << code;
  }
  for (std::int16_t code : {11, -1, 32767}) {
    s.com.SetComError(code);
    EXPECT_EQ(s.com.ComErrText(), texts[10]) << code;
  }
}

}  // namespace
}  // namespace marlu
