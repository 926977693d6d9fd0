// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/motion_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/numtext.h"
#include "motions/motion_file.h"
#include "robot/motion_control.h"
#include "support/pose_lines.h"

namespace marlu {
namespace {

// Channel 1 normal with trim 5, channel 2 reversed with trim 2, channel 3 reversed with trim -3,
// channel 4 normal with trim -3, channel 5 normal with a trim far past a byte; the rest plain.
ChannelTable TrimmedTable() {
  ChannelTable t;
  t.Trim[1] = 5;
  t.Reverse[2] = -1;
  t.Trim[2] = 2;
  t.Reverse[3] = -1;
  t.Trim[3] = -3;
  t.Trim[4] = -3;
  t.Trim[5] = 300;
  return t;
}

// What playback makes of a row's pose text: the targets and the motion time the frame loop reads.
struct Played {
  std::vector<int> targets;
  std::int32_t motionMs;
  bool operator==(const Played&) const = default;
};

Played PlayedFrom(std::string_view line) {
  Played p{{}, MotionTimeMsOf(line)};
  for (int n = 1; n <= kChannels; ++n) {
    p.targets.push_back(ReadHexField(line, static_cast<std::size_t>(3 * n + 1)));
  }
  return p;
}

// A padded line as Motion hands it on: "@", the two time characters, then `targets`.
std::string Line(std::string time, const std::vector<int>& targets) {
  std::string line = "@" + time;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    line.push_back(ChannelLetter(static_cast<int>(i) + 1));
    AppendHex2(line, targets[i], true);
  }
  line.resize(std::max<std::size_t>(line.size(), kPoseLineLength), ' ');
  return line;
}

TEST(RecordedLogical, CasesOnTrimmedAndReversedChannels) {
  ChannelTable t = TrimmedTable();
  struct Case {
    int n, servo, logical;
  } cases[] = {
      {1, 0x85, 0x80},  // normal, trim 5: the distance from the trim
      {1, 3, 0xFE},     // below the trim: LogicalFromServo's 2 would play back as 7
      {2, 0xD1, 0x30},  // reversed, trim 2: 255 - 48 + 2 = 209
      {3, 254, 254},    // reversed, trim -3: above 252 the distance flips sign
      {3, 0x80, 0x7C},  // reversed, trim -3, in reach: 255 - 3 - 128
      {4, 254, 1},      // normal, trim -3: 257, of which the file keeps the low byte
      {5, 0x2C, 0x00},  // trim 300 reaches 0x2C (300 & 0xFF) from logical 0
      {6, 0x42, 0x42},  // plain channel: the same
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordedLogical(t, c.n, c.servo), c.logical) << c.n << " " << c.servo;
  }
}

TEST(RecordedLogical, EveryTargetPlaysBackAndMatchesLogicalFromServoWhereThatDoes) {
  for (int trim : {-300, -128, -3, 0, 5, 127, 255, 300}) {
    for (bool reversed : {false, true}) {
      ChannelTable t;
      t.Trim[7] = static_cast<std::int16_t>(trim);
      t.Reverse[7] = reversed ? -1 : 0;
      for (int s = 0; s <= 255; ++s) {
        int v = RecordedLogical(t, 7, s);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 255);
        EXPECT_EQ(t.ServoFromLogical(7, static_cast<std::int16_t>(v)) & 0xFF, s)
            << "trim " << trim << " reversed " << reversed << " servo " << s;
        // Where the target lies within the logical range, it is LogicalFromServo's value.
        int distance = reversed ? 255 + trim - s : s - trim;
        if (distance >= 0 && distance <= 255) {
          EXPECT_EQ(v, t.LogicalFromServo(7, static_cast<std::int16_t>(s)));
        }
      }
    }
  }
}

TEST(RecordedPose, TimeFieldsKeepTheirMotionTimeAndTheRowItsShape) {
  struct Case {
    std::string time;
    const char* written;
  } cases[] = {
      {"10", "10"},
      {"0a", "0A"},
      {"ff", "FF"},
      {" 5", "05"},
      {"5 ", "05"},
      {"00", "00"},
      {"5,", "05"},
      {",5", "00"},
      {"!1", "00"},
      {"1!", "01"},
      {"G5", "00"},
      {"\r1", "00"},
      {"1\r", "01"},
      {"\xff"
       "1",
       "00"},
      {"\n\n", "00"},
  };
  ChannelTable t = TrimmedTable();
  for (const Case& c : cases) {
    std::string line = Line(c.time, std::vector<int>(kChannels, 0x90));
    std::string pose = RecordedPose(t, line);
    EXPECT_EQ(pose.substr(0, 3), std::string("@") + c.written) << c.written;
    EXPECT_EQ(pose.size(), kPoseLineLength);
    // Read back as a motion file, it is one row that plays the line's motion time.
    MotionTable rows = ReadMotionTable(pose + ",+00!00\r\n");
    ASSERT_EQ(rows[0].pose, pose) << c.written;
    EXPECT_TRUE(rows[1].pose.empty());
    EXPECT_EQ(MotionTimeMsOf(ConvMotionLine(t, rows[0].pose)), MotionTimeMsOf(line)) << c.written;
  }
}

TEST(MotionRecorder, RecordedFilePlaysTheSameTargetsAndTimes) {
  ChannelTable t = TrimmedTable();
  std::vector<int> ramp;
  for (int n = 1; n <= kChannels; ++n) ramp.push_back(n * 10);
  std::vector<std::string> lines = {
      Line("10", std::vector<int>(kChannels, 0x80)),
      Line("0a", ramp),
      Line("00", {3, 0xD1, 254, 254, 0x2C}),  // short: the rest padded, read as 0
      Line(" 3", std::vector<int>(kChannels, 0xFF)),
      Line("30", std::vector<int>(kChannels, 0x00)) + "\r",  // beyond 75: ignored
  };
  MotionRecorder rec(t);
  rec.Start();
  for (const std::string& line : lines) rec.Record(line);
  ASSERT_EQ(rec.RowCount(), lines.size());

  MotionTable rows = ReadMotionTable(rec.FileText());
  for (std::size_t r = 0; r < lines.size(); ++r) {
    ASSERT_FALSE(rows[r].pose.empty()) << r;
    EXPECT_EQ(PlayedFrom(ConvMotionLine(t, rows[r].pose)), PlayedFrom(lines[r])) << r;
    EXPECT_EQ(rows[r].step, r + 1 < lines.size() ? 1 : 0) << r;
    EXPECT_EQ(rows[r].stop, 0) << r;
  }
  EXPECT_TRUE(rows[lines.size()].pose.empty());
}

TEST(MotionRecorder, FileTextRowByRow) {
  ChannelTable plain;
  MotionRecorder rec(plain);
  rec.Start();
  rec.Record(testing::UniformPoseLine("10", 0x40));
  rec.Record(testing::UniformPoseLine("02", 0x41));
  EXPECT_EQ(rec.FileText(), testing::UniformPoseLine("10", 0x40, ",+01!00\r\n") +
                                testing::UniformPoseLine("02", 0x41, ",+00!00\r\n"));
}

TEST(MotionRecorder, StartStopAndClose) {
  ChannelTable plain;
  MotionRecorder rec(plain);
  std::string line = testing::UniformPoseLine("01", 0x20);
  rec.Record(line);
  EXPECT_FALSE(rec.Open());
  EXPECT_EQ(rec.RowCount(), 0u) << "nothing before the start";
  EXPECT_EQ(rec.FileText(), "");

  rec.Start();
  rec.Record(line);
  rec.Stop();
  rec.Record(line);
  EXPECT_TRUE(rec.Open());
  EXPECT_FALSE(rec.Recording());
  EXPECT_EQ(rec.RowCount(), 1u) << "nothing after the stop";

  rec.Start();
  EXPECT_EQ(rec.RowCount(), 0u) << "a new recording starts empty";
  rec.Record(line);
  rec.Close();
  EXPECT_FALSE(rec.Open());
  EXPECT_EQ(rec.RowCount(), 0u);
}

TEST(MotionRecorder, FillsAtTheLastRowAndSaysSoOnce) {
  ChannelTable plain;
  MotionRecorder rec(plain);
  int full = 0;
  std::size_t rowsWhenFull = 0;
  rec.onFull = [&] {
    ++full;
    rowsWhenFull = rec.RowCount();
  };
  rec.Start();
  for (int i = 0; i < kMotionRows + 1; ++i) {
    rec.Record(testing::UniformPoseLine("01", i & 0xFF));
  }
  EXPECT_EQ(full, 1);
  EXPECT_EQ(rowsWhenFull, static_cast<std::size_t>(kMotionRows));
  EXPECT_EQ(rec.RowCount(), static_cast<std::size_t>(kMotionRows));
  EXPECT_FALSE(rec.Recording());
  EXPECT_TRUE(rec.Open()) << "the rows are held for saving";

  // The whole file reads back: every row, the last one ending the playback.
  MotionTable rows = ReadMotionTable(rec.FileText());
  for (int r = 0; r < kMotionRows; ++r) {
    ASSERT_EQ(rows[r].pose, testing::UniformPoseLine("01", r & 0xFF)) << r;
    EXPECT_EQ(rows[r].step, r + 1 < kMotionRows ? 1 : 0) << r;
  }
}

}  // namespace
}  // namespace marlu
