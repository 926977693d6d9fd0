// SPDX-License-Identifier: GPL-3.0-or-later
// The motion editor's document: reading through the player's reader, canonical writing, and the
// links of steps and stop targets across inserted, moved and deleted rows.
#include "motions/motion_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "motions/playback_path.h"
#include "robot/motion_control.h"
#include "support/case_names.h"
#include "support/pose_lines.h"

namespace marlu {
namespace {

// Homes at 0x80, with trims and reversed channels where a careless conversion would show.
ChannelTable TrimmedTable() {
  ChannelTable t;
  for (int n = 1; n <= kChannels; ++n) {
    t.Reverse[n] = (n % 3 == 0) ? -1 : 0;
    t.Trim[n] = static_cast<std::int16_t>((n % 5) - 2);
    t.NeutralPos[n] = t.ServoFromLogical(n, 0x80);
    t.CurrentPos[n] = t.NeutralPos[n];
  }
  return t;
}

// A row whose channels all stand at `value`; the time field tells the rows apart.
std::string Row(int time, int value, const std::string& tail) {
  std::string line = "@";
  AppendHex2(line, time, true);
  return line + testing::UniformPoseLine("30", value).substr(3) + tail;
}

// What the robot does, row after row along the player's path with repeats 2: for each line the
// player hands to Motion, its motion time and 24 targets as the frame loop reads them, or nothing
// for a line Motion only answers.
std::vector<std::vector<int>> PlayedLines(const std::string& text, const ChannelTable& t) {
  const MotionTable table = ReadMotionTable(text);
  std::vector<std::vector<int>> played;
  for (const PathStep& s : PlaybackPath(table, 0, 2, 64)) {
    std::string line = ConvMotionLine(t, table[static_cast<std::size_t>(s.row)].pose);
    std::vector<int> motion;
    if (FateOf(line, false) == LineFate::Accepted) {
      line.resize(kPoseLineLength, ' ');
      motion.push_back(MotionTimeMsOf(line));
      for (int n = 1; n <= kChannels; ++n) motion.push_back(ReadHexField(line, 3 * n + 1));
    }
    played.push_back(motion);
  }
  return played;
}

// Rows: 0 step 1; 1 step 1 stop 5; 2 step 1; 3 step -2; 4 step 1; 5 step 0.
const std::string kLoop = Row(0, 0x80, ",+01!00\r\n") + Row(1, 0x81, ",+01!05\r\n") +
                          Row(2, 0x82, ",+01!00\r\n") + Row(3, 0x83, ",-02!00\r\n") +
                          Row(4, 0x84, ",+01!00\r\n") + Row(5, 0x85, ",+00!00\r\n");

TEST(MotionDocumentTest, CanonicalFileIsSavedByteForByte) {
  const ChannelTable t = TrimmedTable();
  for (const std::string& text : {kLoop, Row(0x30, 0x80, ",+00!00\r\n"),
                                  Row(0xFF, 0x00, ",-12!1F\r\n") + kLoop, std::string()}) {
    MotionDocument doc = MotionDocument::FromText(text, t);
    EXPECT_EQ(doc.ToText(), text);
  }
}

struct NonCanonicalCase {
  const char* name;
  std::string text;
};

void PrintTo(const NonCanonicalCase& c, std::ostream* os) { *os << c.name; }

class MotionDocumentNonCanonicalTest : public ::testing::TestWithParam<NonCanonicalCase> {};

TEST_P(MotionDocumentNonCanonicalTest, PlaysTheSameAfterSaving) {
  const ChannelTable t = TrimmedTable();
  const std::string& text = GetParam().text;
  MotionDocument doc = MotionDocument::FromText(text, t);
  const std::string saved = doc.ToText();
  EXPECT_NE(saved, text);
  EXPECT_EQ(PlayedLines(saved, t), PlayedLines(text, t));
  EXPECT_FALSE(PlayedLines(text, t).empty());
  // Saved once, it is canonical.
  EXPECT_EQ(MotionDocument::FromText(saved, t).ToText(), saved);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MotionDocumentNonCanonicalTest,
    ::testing::Values(
        NonCanonicalCase{"LowerCaseAndLoneLineFeeds",
                         "@3fa80B7fcff,+01!00\n" + Row(0x10, 0xab, ",+00!00\n")},
        NonCanonicalCase{"LoneCarriageReturns", Row(1, 0x70, ",+1!0\r") + Row(2, 0x90, ",0")},
        NonCanonicalCase{"ShortPoseDrivesTheRestToServoZero",
                         "@20A90B10,+01!00\r\n@1"
                         "0A20B30C40D50E6,+00\r\n"},
        NonCanonicalCase{"OddLettersAndWideCharacters",
                         "@30ＡFFxx8 y 1" + Row(0, 0x44, ",+00!00").substr(12) + "\r\n"},
        NonCanonicalCase{"LenientStepAndStop", Row(1, 0x10, ",+1.5!00\r\n") +
                                                   Row(2, 0x20, ",  -1!  1a!junk\r\n") +
                                                   Row(3, 0x30, ",+00!00\r\n")},
        NonCanonicalCase{"RowThatOnlyAsks", "@30,1\r\n" + Row(2, 0x50, ",+00!00\r\n")},
        NonCanonicalCase{"CommentAfterTheRows",
                         kLoop.substr(0, kLoop.size() - 2) + "\n\n; a comment\r\nmore text"}),
    testing::CaseName{});

TEST(MotionDocumentTest, TableIsWhatThePlayerReadsFromTheSavedFile) {
  const ChannelTable t = TrimmedTable();
  MotionDocument doc = MotionDocument::FromText(kLoop + "@30,+00!00\r\n", t);
  const MotionTable direct = doc.Table();
  const MotionTable read = ReadMotionTable(doc.ToText());
  for (int r = 0; r < kMotionRows; ++r) {
    EXPECT_EQ(direct[r].pose, read[r].pose) << r;
    EXPECT_EQ(direct[r].step, read[r].step) << r;
    EXPECT_EQ(direct[r].stop, read[r].stop) << r;
  }
}

// The rows' identities (their time fields) and their steps and stop targets as written.
struct Written {
  std::vector<int> times;
  std::vector<int> steps;
  std::vector<int> stops;
  bool operator==(const Written&) const = default;
};

void PrintTo(const Written& w, std::ostream* os) {
  for (std::size_t r = 0; r < w.times.size(); ++r) {
    *os << "[" << w.times[r] << " " << w.steps[r] << " " << w.stops[r] << "]";
  }
}

Written WrittenOf(const MotionDocument& doc) {
  Written w;
  for (int r = 0; r < doc.RowCount(); ++r) {
    w.times.push_back(doc.Row(r).time);
    w.steps.push_back(doc.StepOf(r));
    w.stops.push_back(doc.StopOf(r));
  }
  return w;
}

struct EditCase {
  const char* name;
  std::function<bool(MotionDocument&)> edit;
  Written after;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class MotionDocumentLinkTest : public ::testing::TestWithParam<EditCase> {};

// Row numbers of kLoop are its time fields; "+01" keeps meaning the row that follows.
TEST_P(MotionDocumentLinkTest, StepsAndStopsFollowTheirRows) {
  MotionDocument doc = MotionDocument::FromText(kLoop, TrimmedTable());
  ASSERT_TRUE(GetParam().edit(doc));
  EXPECT_EQ(WrittenOf(doc), GetParam().after);
  // And what is written reads back as the same links.
  EXPECT_EQ(WrittenOf(MotionDocument::FromText(doc.ToText(), TrimmedTable())), GetParam().after);
}

EditRow Fresh(int time) {
  EditRow row;
  row.time = time;
  row.step.kind = RowLink::Kind::Next;
  return row;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, MotionDocumentLinkTest,
    ::testing::Values(
        EditCase{"InsertInsideTheLoop",
                 [](MotionDocument& d) { return d.Insert(2, {Fresh(9)}); },
                 {{0, 1, 9, 2, 3, 4, 5}, {1, 1, 1, 1, -3, 1, 0}, {0, 6, 0, 0, 0, 0, 0}}},
        EditCase{"InsertBeforeTheLoop",
                 [](MotionDocument& d) {
                   return d.Insert(1, {Fresh(9), Fresh(10)});
                 },
                 {{0, 9, 10, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, -2, 1, 0}, {0, 0, 0, 7, 0, 0, 0, 0}}},
        EditCase{"InsertAtTheTop",
                 [](MotionDocument& d) { return d.Insert(0, {Fresh(9)}); },
                 {{9, 0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, -2, 1, 0}, {0, 0, 6, 0, 0, 0, 0}}},
        EditCase{"MoveTheExitUp",
                 [](MotionDocument& d) { return d.Move(5, 1, -2); },
                 {{0, 1, 2, 5, 3, 4}, {1, 1, 1, 0, -3, 1}, {0, 3, 0, 0, 0, 0}}},
        EditCase{"MoveTheLoopEndDown",
                 [](MotionDocument& d) { return d.Move(3, 1, 1); },
                 {{0, 1, 2, 4, 3, 5}, {1, 1, 1, 1, -3, 0}, {0, 5, 0, 0, 0, 0}}},
        EditCase{"MoveTwoRowsUp",
                 [](MotionDocument& d) { return d.Move(2, 2, -1); },
                 {{0, 2, 3, 1, 4, 5}, {1, 1, 1, 1, 1, 0}, {0, 0, 0, 5, 0, 0}}},
        EditCase{"DeleteARowInsideTheLoop",
                 [](MotionDocument& d) { return d.Remove(2, 1, nullptr); },
                 {{0, 1, 3, 4, 5}, {1, 1, -1, 1, 0}, {0, 4, 0, 0, 0}}}),
    testing::CaseName{});

TEST(MotionDocumentTest, DeletedTargetsAreReportedAndKeepTheirNumbers) {
  // Row 1 is the loop's start (row 3 steps back to it); row 5 is row 1's stop target.
  std::vector<BrokenLink> broken;
  MotionDocument again = MotionDocument::FromText(kLoop, TrimmedTable());
  ASSERT_TRUE(again.Remove(5, 1, &broken));
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0].row, 1);
  EXPECT_TRUE(broken[0].stop);
  EXPECT_EQ(broken[0].target, 5);
  EXPECT_EQ(again.StopOf(1), 5);
  EXPECT_TRUE(again.Row(1).stop.broken);

  broken.clear();
  MotionDocument loop = MotionDocument::FromText(kLoop, TrimmedTable());
  ASSERT_TRUE(loop.Remove(1, 1, &broken));
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0].row, 2);  // the loop's end, old row 3
  EXPECT_FALSE(broken[0].stop);
  EXPECT_EQ(broken[0].target, 1);
  // "-02" as it was written, not re-aimed at another row.
  EXPECT_EQ(loop.StepOf(2), -2);
  EXPECT_TRUE(loop.Row(2).step.broken);
}

TEST(MotionDocumentTest, EditsThatWouldMakeRowZeroAStopTargetAreRefused) {
  MotionDocument doc = MotionDocument::FromText(kLoop, TrimmedTable());
  const std::string before = doc.ToText();
  std::string why;
  // Row 5 is a stop target; it cannot become row 0, whose number means "none".
  EXPECT_FALSE(doc.Move(5, 1, -5, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(doc.ToText(), before);
  MotionDocument stopAtOne = MotionDocument::FromText(kLoop, TrimmedTable());
  ASSERT_TRUE(stopAtOne.Move(5, 1, -4));  // now row 1, row 1 now row 2
  EXPECT_FALSE(stopAtOne.Remove(0, 1, nullptr, &why));
  EXPECT_EQ(stopAtOne.RowCount(), 6);
}

TEST(MotionDocumentTest, HoldsAtMost256Rows) {
  MotionDocument doc;
  std::vector<EditRow> rows(255, Fresh(1));
  ASSERT_TRUE(doc.Insert(0, rows));
  std::string why;
  EXPECT_FALSE(doc.Insert(0, {Fresh(1), Fresh(2)}, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(doc.RowCount(), 255);
  EXPECT_TRUE(doc.Insert(255, {Fresh(1)}));
  // Every row got an id of its own.
  EXPECT_EQ(doc.IndexOf(doc.Row(200).id), 200);
}

TEST(MotionDocumentTest, ShortPoseShowsWhatThePlayerSends) {
  ChannelTable t = TrimmedTable();
  MotionDocument doc = MotionDocument::FromText("@20A90B10,+00!00\r\n", t);
  ASSERT_EQ(doc.RowCount(), 1);
  EXPECT_EQ(doc.Row(0).pos[0], 0x90);
  EXPECT_EQ(doc.Row(0).pos[1], 0x10);
  for (int n = 3; n <= kChannels; ++n) {
    EXPECT_EQ(t.ServoFromLogical(n, doc.Row(0).pos[n - 1]) & 0xFF, 0) << n;
  }
}

// "; ポーズ１ ⅰ" in Shift-JIS (the small roman one of the IBM extensions, which the code page also
// has under another pair), then a pair no table maps: bytes that would not come back the same if
// they were decoded and encoded again.
const std::string kSjisNote = "; \x83\x7C\x81\x5B\x83\x59\x82\x50 \xFA\x40 \x85\x40\r\n";
// "@ｱ": a row too short to move the robot, kept as written.
const std::string kSjisInert = "@\xB1,+01!00\r\n";

TEST(MotionDocumentTest, ShiftJisFileIsWrittenBackInShiftJis) {
  const ChannelTable t = TrimmedTable();
  const std::string file = kSjisInert + kLoop + kSjisNote;
  MotionDocument doc = MotionDocument::FromBytes(file, t);
  ASSERT_EQ(doc.RowCount(), 7);
  EXPECT_EQ(doc.Encoding(), FileEncoding::ShiftJis);
  EXPECT_EQ(doc.Row(0).inert, "@\xEF\xBD\xB1");
  EXPECT_EQ(doc.ToBytes(), file) << "untouched: byte for byte";

  // An edited row and an edited short row; the note's bytes stay.
  EditRow moved = doc.Row(2);
  moved.pos[0] = 0x9A;
  doc.SetRow(2, moved);
  EditRow said = doc.Row(0);
  said.inert = "@\xE3\x82\xA2";  // "@ア"
  doc.SetRow(0, said);
  const std::optional<std::string> bytes = doc.ToBytes();
  ASSERT_TRUE(bytes);
  std::string want = "@\x83\x41,+01!00\r\n" + kLoop + kSjisNote;
  want.replace(want.find("@01") + 3, 3, "A9A");
  EXPECT_EQ(*bytes, want);

  // A character Shift-JIS lacks: nothing is written, and the character is named.
  said.inert = "@\xF0\x9F\x98\x80";
  doc.SetRow(0, said);
  std::string unwritable;
  EXPECT_EQ(doc.ToBytes(&unwritable), std::nullopt);
  EXPECT_EQ(unwritable, "\xF0\x9F\x98\x80");
}

TEST(MotionDocumentTest, Utf8FileStaysUtf8) {
  const ChannelTable t = TrimmedTable();
  // "; ポーズ１" in UTF-8 after the rows.
  const std::string file = kLoop + "; \xE3\x83\x9D\xE3\x83\xBC\xE3\x82\xBA\xEF\xBC\x91\r\n";
  for (const std::string& bytes : {file, "\xEF\xBB\xBF" + file}) {
    MotionDocument doc = MotionDocument::FromBytes(bytes, t);
    EXPECT_EQ(doc.Encoding(), FileEncoding::Utf8);
    EXPECT_EQ(doc.ToBytes(), file);
  }
  // A file read from text (a kept copy, a paste) is UTF-8, whatever it holds.
  MotionDocument doc = MotionDocument::FromText("@1,+01!00\r\n", t);
  EditRow row = doc.Row(0);
  row.inert = "@\xF0\x9F\x98\x80";
  doc.SetRow(0, row);
  EXPECT_EQ(doc.ToBytes(), doc.ToText());
}

TEST(PlaybackPathTest, FollowsThePlayersRules) {
  const MotionTable table = ReadMotionTable(kLoop);
  auto rows = [&](int repeats, int max) {
    std::vector<int> out;
    for (const PathStep& s : PlaybackPath(table, 0, repeats, max)) out.push_back(s.row);
    return out;
  };
  EXPECT_EQ(rows(1, 100), (std::vector<int>{0, 1, 2, 3, 1, 5}));
  EXPECT_EQ(rows(2, 100), (std::vector<int>{0, 1, 2, 3, 1, 2, 3, 1, 5}));
  EXPECT_EQ(rows(1, 4), (std::vector<int>{0, 1, 2, 3}));
  const std::vector<PathStep> path = PlaybackPath(table, 0, 1, 100);
  // Row r's time field is r: r x 16 ms, and 1 ms for row 0's field 00.
  EXPECT_EQ(path[1].startMs, 1);
  EXPECT_EQ(path.back().endMs, 1 + 16 + 32 + 48 + 16 + 80);
}

}  // namespace
}  // namespace marlu
