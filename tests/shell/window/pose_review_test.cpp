// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of the lines a link accepts, run by hand: what is checked (where the robot stood, the
// line, the frame rate), in what order the findings come, and that they come through the event
// loop, never from inside the pump, except when the link closes.
#include "shell/window/pose_review.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "analysis/finding_text.h"
#include "analysis/motion_check.h"
#include "analysis/robot_description.h"
#include "link/robot_com2.h"
#include "render/frame_rate.h"
#include "support/fake_toolkit.h"
#include "support/manual_executor.h"
#include "support/pose_lines.h"
#include "support/scripted_port.h"

namespace marlu {
namespace {

using testing::ArmIntoWaist;

// What the listeners hear, one entry each: the line's receive time, the kind and the text; and
// "close" where the link's own listener heard of its end.
using Heard = std::vector<std::string>;

std::string Entry(std::uint32_t ms, const std::string& kind, const std::string& text) {
  return std::to_string(ms) + " " + kind + " " + text;
}

class PoseReviewTest : public ::testing::Test {
 protected:
  testing::FakeToolkit toolkit;
  testing::ScriptedPort* port = new testing::ScriptedPort;
  RobotCom2 com{std::unique_ptr<SerialDevice>(port)};
  ChannelTable table;
  // Motion as the robot takes a line: it stands at the line's target at once.
  ComLink link{toolkit, com,
               [this](std::string& line, std::int16_t) {
                 for (int ch = 1; ch <= 24; ++ch) table.CurrentPos[ch] = moveTo;
                 return "ok:" + line + ";";
               },
               nullptr};
  int moveTo = 0x80;
  double frameMs = 20;
  testing::ManualExecutor checks;
  PoseReview review{toolkit, table, [this] { return frameMs; }, checks};
  std::shared_ptr<const PostureModel> model;
  Heard heard;

  void SetUp() override {
    for (int ch = 1; ch <= 24; ++ch) table.NeutralPos[ch] = table.CurrentPos[ch] = 0x80;
    model = std::make_shared<const PostureModel>(RobotDescription{}, table.NeutralPos);
    review.SetModel(model);
    review.Watch(link);
    review.AddListener([this](std::uint32_t ms, const PoseReview::Note& note) {
      heard.push_back(Entry(ms, note.kind, note.text));
    });
    toolkit.now = 5000;
    ASSERT_TRUE(com.OpenCom(3, 38400, 100));
  }

  // The link answers `line` at `ms`.
  void Send(const std::string& line, std::uint32_t ms) {
    toolkit.now = ms;
    port->input = line;
    link.ComPump();
  }

  // What the listeners should hear of `line` (without its line feed), checked from `start` at
  // `hz`, received at `ms`.
  Heard Expected(const ChannelTable::Column& start, const std::string& line, double hz,
                 std::uint32_t ms) const {
    Heard expected;
    for (const Finding& f : AnalysePoseLine(*model, start, line, hz).findings) {
      expected.push_back(Entry(ms, std::string(FindingKindName(f.kind)), FindingText(f)));
    }
    return expected;
  }
};

TEST_F(PoseReviewTest, AcceptedLineIsCheckedOnTheExecutorFromWhereTheRobotStood) {
  const ChannelTable::Column standing = table.CurrentPos;
  moveTo = 0x90;
  const std::string line = ArmIntoWaist("08");
  Send(line + "\r\n", 6000);
  ASSERT_EQ(table.CurrentPos[1], 0x90) << "Motion took the line";
  EXPECT_EQ(checks.Waiting(), 1u);
  EXPECT_TRUE(heard.empty()) << "nothing is checked on the link's own thread";

  ASSERT_TRUE(checks.RunOne());
  EXPECT_TRUE(heard.empty()) << "the findings wait for the event loop";
  QCoreApplication::processEvents();
  // Where the robot stood before Motion, the line as it came without its line feed, the
  // window's frame rate, the line's receive time.
  const Heard expected = Expected(standing, line + "\r", 1000.0 / frameMs, 6000);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(heard, expected);
  EXPECT_TRUE(heard.front().starts_with("6000 collision ")) << heard.front();
}

TEST_F(PoseReviewTest, FindingsComeInTheOrderOfTheLinesWhateverTheirTimes) {
  frameMs = 0;  // unknown: the usual rate
  const std::string first = ArmIntoWaist("08");
  // A line with findings of its own, so that their place after the first's shows.
  const std::string second = ArmIntoWaist("01");
  Send(first + "\n", 6000);
  const ChannelTable::Column afterFirst = table.CurrentPos;
  Send(second + "\n", 6100);
  // A line no robot takes is not checked.
  Send("?\n", 6200);
  ASSERT_EQ(checks.Waiting(), 2u);
  checks.RunAll();
  QCoreApplication::processEvents();
  Heard expected = Expected(table.NeutralPos, first, kUsualFrameHz, 6000);
  const Heard back = Expected(afterFirst, second, kUsualFrameHz, 6100);
  ASSERT_FALSE(expected.empty());
  ASSERT_FALSE(back.empty());
  expected.insert(expected.end(), back.begin(), back.end());
  EXPECT_EQ(heard, expected);
  QCoreApplication::processEvents();
  EXPECT_EQ(heard, expected) << "each finding once";
}

TEST_F(PoseReviewTest, ClosingTheLinkGivesEveryFindingBeforeTheCloseIsHeard) {
  link.AddListener([this](const LinkEvent& event) {
    if (event.kind == LinkEvent::Kind::Closed) heard.push_back("close");
  });
  const std::string line = ArmIntoWaist("08");
  Send(line + "\n", 6000);
  ASSERT_EQ(checks.Waiting(), 1u);
  link.EndLink();
  EXPECT_EQ(checks.Waiting(), 0u);
  Heard expected = Expected(table.NeutralPos, line, 1000.0 / frameMs, 6000);
  ASSERT_FALSE(expected.empty());
  expected.push_back("close");
  EXPECT_EQ(heard, expected);
  QCoreApplication::processEvents();
  EXPECT_EQ(heard, expected) << "nothing twice";
}

TEST_F(PoseReviewTest, WithoutAModelNothingIsChecked) {
  review.SetModel(nullptr);
  moveTo = 0x90;
  Send(ArmIntoWaist("08") + "\n", 6000);
  ASSERT_EQ(table.CurrentPos[1], 0x90) << "Motion took the line";
  EXPECT_EQ(checks.Waiting(), 0u);
  review.Drain();
  QCoreApplication::processEvents();
  EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace marlu
