// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/motion_player.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "support/build_paths.h"
#include "support/case_names.h"
#include "support/fake_toolkit.h"
#include "support/folder_files.h"

namespace marlu {
namespace {

// The only message the tests expect; it is shown when a clicked button has no motion file
// registered, and it is compared as exact text.
constexpr const char* kNoFileMessage = "ボタンにモーションファイルをドロップしてください。";

// One motion-file row as the tests write it; the row's number goes into the motion time, so every
// played line tells which row it came from.
struct RowSpec {
  // Step and stop are kept as raw text and pasted between ',' and '!' unchanged, so malformed
  // forms such as "+1E1" or "1FF" reach the player's reader exactly as written.
  std::string step;
  std::string stop;
};

// Row r comes out as "@rrAttB80,step!stop": the row number goes in the time field and fileTag in
// channel 1, both as two hex digits. For example, row 3 of file 1 is "@03A01B80,+01!00".
std::string MotionText(const std::vector<RowSpec>& rows, int fileTag = 0) {
  std::string text;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    text += "@";
    AppendHex2(text, static_cast<int>(r), true);
    text += "A";
    AppendHex2(text, fileTag, true);
    text += "B80," + rows[r].step + "!" + rows[r].stop + "\r\n";
  }
  return text;
}

// Rows 0 step 1; 1 step 1 stop 5; 2 step 1; 3 step -2; 4 step 1; 5 step 0.
const std::vector<RowSpec> kLoopWithExit = {{"+01", "00"}, {"+01", "05"}, {"+01", "00"},
                                            {"-02", "00"}, {"+01", "00"}, {"+00", "00"}};
// Same as kLoopWithExit except that row 1 has no stop target, so rows 1 to 3 have no way out.
const std::vector<RowSpec> kLoopWithoutExit = {{"+01", "00"}, {"+01", "00"}, {"+01", "00"},
                                               {"-02", "00"}, {"+01", "00"}, {"+00", "00"}};

struct Played {
  int file;
  int row;
  bool operator==(const Played&) const = default;
};

void PrintTo(const Played& p, std::ostream* os) { *os << p.file << ":" << p.row; }

// Reads nothing from one path, as a file that exists but is locked or unreadable would.
class UnreadableFiles : public testing::FolderFiles {
 public:
  UnreadableFiles(std::string folder, std::string unreadable)
      : testing::FolderFiles(std::move(folder)), unreadable_(std::move(unreadable)) {}
  // The one configured path reads as nothing; every other path is read from the real folder.
  std::optional<std::string> ReadText(const std::string& path,
                                      std::size_t maxBytes = kAnySize) const override {
    if (path == unreadable_) return std::nullopt;
    return testing::FolderFiles::ReadText(path, maxBytes);
  }

 private:
  std::string unreadable_;
};

class MotionPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Valid()); }

  std::string Folder() const { return dir_.Utf8(); }

  // Writes the file into the temporary folder, checks that it reads back unchanged, and returns
  // the path that files_ builds for the same name, which is what the tests drop.
  std::string Write(const std::string& name, const std::string& text) {
    dir_.Write(name, text);
    EXPECT_EQ(dir_.Read(name), text);
    return files_.InProgramFolder(name);
  }

  // Motion stand-in: records the row (motion time) and file tag (channel 1) of every line and
  // returns at once, as mode 1 does when the motion has ended.
  std::string Motion(std::string& line, std::int16_t mode) {
    EXPECT_EQ(mode, 1);
    lines_.push_back(line);
    // The aggregate order is file, then row: channel 1's digits start at character 4, and the time
    // field starts at character 1.
    Played p{ReadHexField(line, 4), ReadHexField(line, 1)};
    played_.push_back(p);
    // The callback runs after the line is recorded, so played_.size() and lines_.size() already
    // count the current motion; tests that press stop at a count taken from 1 rely on this.
    if (onMotion_) onMotion_(p);
    return {};
  }

  std::vector<int> RowsPlayed() const {
    std::vector<int> rows;
    for (const Played& p : played_) rows.push_back(p.row);
    return rows;
  }

  testing::TempFolder dir_;
  testing::FakeToolkit toolkit_;
  // Members are built in declaration order. dir_ must come before files_, which takes its folder
  // from it. player_ comes last because it holds toolkit_, files_ and table_ and calls back into
  // this fixture.
  testing::FolderFiles files_{Folder()};
  ChannelTable table_;
  // The player reads this through the callback below, so a test may set it after player_ is built.
  int repeats_ = 1;
  std::vector<std::string> lines_;
  std::vector<Played> played_;
  std::function<void(const Played&)> onMotion_;
  MotionPlayer player_{toolkit_, files_, table_,
                       [this](std::string& line, std::int16_t mode) { return Motion(line, mode); },
                       [this] { return repeats_; }};
};

struct OrderCase {
  const char* name;
  std::vector<RowSpec> rows;
  int repeats;
  int stopAtFirstRow;  // press the stop button during the first motion of this row; -1 never
  std::vector<int> order;
  bool stopFlagAfter;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class MotionPlayerOrderTest : public MotionPlayerTest,
                              public ::testing::WithParamInterface<OrderCase> {};

TEST_P(MotionPlayerOrderTest, PlaysRowsInOrder) {
  const OrderCase& c = GetParam();
  repeats_ = c.repeats;
  bool pressed = false;
  // `pressed` limits the press to the first motion of stopAtFirstRow, since a looping row comes
  // round again.
  onMotion_ = [&](const Played& p) {
    if (!pressed && p.row == c.stopAtFirstRow) {
      pressed = true;
      player_.StopBtn_Click();
    }
  };
  // A one-file drop on button 0 only registers the file; the click then plays it.
  player_.RunBtn_OLEDragDrop(0, {Write("m.txt", MotionText(c.rows))});
  player_.RunBtn_Click(0);
  EXPECT_EQ(RowsPlayed(), c.order);
  EXPECT_EQ(player_.StopFlag(), c.stopFlagAfter);
}

// Trace for LoopOnce: row 3's step -2 goes back to row 1 once. That spends the count, so the stop
// flag is set and row 1's stop target 5 is taken. In StopTargetPastTable, row 1 steps back to row
// 0, which spends the count. Row 0's target 0x1FF lies past the table, so playback ends after row
// 0. A step below row 0, past the table or onto an empty row ends playback with the flag clear.
INSTANTIATE_TEST_SUITE_P(
    Tables, MotionPlayerOrderTest,
    ::testing::Values(
        OrderCase{"LoopOnce", kLoopWithExit, 1, -1, {0, 1, 2, 3, 1, 5}, true},
        OrderCase{"LoopTwice", kLoopWithExit, 2, -1, {0, 1, 2, 3, 1, 2, 3, 1, 5}, true},
        OrderCase{"StopButton", kLoopWithExit, 9, 2, {0, 1, 2, 3, 1, 5}, true},
        OrderCase{"StopBeforeExitRowTakesItAtOnce", kLoopWithExit, 9, 1, {0, 1, 5}, true},
        // Once stopped, a target beyond row 255 ends the playback after the row that holds it.
        OrderCase{"StopTargetPastTable", {{"+01", "1FF"}, {"-01", "00"}}, 1, -1, {0, 1, 0}, true},
        OrderCase{"StepPastFirstRow", {{"+01", "00"}, {"-02", "00"}}, 3, -1, {0, 1}, false},
        OrderCase{"StepPastLastRow", {{"+300", "00"}}, 1, -1, {0}, false},
        OrderCase{"StepOntoEmptyRow", {{"+02", "00"}, {"+00", "00"}}, 1, -1, {0}, false},
        OrderCase{
            "NoStopTargetWhileNotStopped", {{"+01", "01"}, {"+00", "00"}}, 1, -1, {0, 1}, false},
        OrderCase{"PoseFile", {{"+00", "00"}}, 1, -1, {0}, false},
        // A step has no exponent: "+1E1" is the next row, not row 10.
        OrderCase{"StepHasNoExponent", {{"+1E1", "00"}, {"+00", "00"}}, 1, -1, {0, 1}, false}),
    testing::CaseName());

// The README's example: arms waved in a loop that the scroll bar's count or 停止 ends, back to the
// neutral pose.
TEST_F(MotionPlayerTest, TheExampleLoopEndsOnStopInTheNeutralPose) {
  // All 24 channels stand at 0x80. The default table passes them through unchanged, so this is
  // also the line the player sends.
  const std::string neutral =
      "@30A80B80C80D80E80F80G80H80I80J80K80L80M80N80O80P80Q80R80S80T80"
      "U80V80W80X80";
  const std::string wave = std::string(testing::kSourceDir) + "/examples/wave.txt";
  struct Case {
    int repeats;
    int stopAt;  // press 停止 during this motion, counted from 1; 0: never
    std::size_t motions;
  };
  // By the expected counts, each extra repeat adds two motions (5 for one repeat, 9 for three). A
  // press during motion 3 gives the same 5 as a single pass, and a press during motion 6 gives 7.
  for (const Case& c : {Case{1, 0, 5}, Case{3, 0, 9}, Case{9, 3, 5}, Case{9, 6, 7}}) {
    SCOPED_TRACE(::testing::Message() << c.repeats << " repeats, stop at " << c.stopAt);
    lines_.clear();
    repeats_ = c.repeats;
    onMotion_ = [&](const Played&) {
      if (static_cast<int>(lines_.size()) == c.stopAt) player_.StopBtn_Click();
    };
    player_.RunBtn_OLEDragDrop(0, {wave});
    player_.RunBtn_Click(0);
    ASSERT_EQ(lines_.size(), c.motions);
    EXPECT_EQ(lines_.front(), neutral);
    EXPECT_EQ(lines_.back(), neutral);
    // Characters 24 to 26 are channel 8's group, whose letter sits at index 3 × 8; here the
    // channel stands at 0xC0.
    EXPECT_EQ(lines_[1].substr(24, 3), "HC0") << "the arms out";
  }
}

TEST_F(MotionPlayerTest, PlaysConvertedLinesWithModeOne) {
  table_.Reverse[1] = -1;
  table_.Trim[1] = 2;
  table_.Trim[2] = -3;
  player_.Form_OLEDragDrop({Write("m.txt", "@30A30B00,+00!00\r\n")});
  // Traced: channel 1 is reversed with trim 2, so 255 - 0x30 + 2 = 0xD1. Channel 2 has trim -3, so
  // 0 - 3 keeps the low byte FD. The line ends after the file's last group, without padding.
  EXPECT_EQ(lines_, std::vector<std::string>{"@30AD1BFD"});
}

TEST_F(MotionPlayerTest, LoopWithoutExitEndsOnlyWhenTheWindowCloses) {
  repeats_ = 1;
  const int limit = 40;
  // The press at motion 10 finds no exit, and a repeat count of 1 doesn't end this loop either.
  // Only setting toolkit_.shutdown, as a closed window would, ends it, right after motion 40.
  onMotion_ = [&](const Played&) {
    if (played_.size() == 10) player_.StopBtn_Click();
    if (static_cast<int>(played_.size()) == limit) toolkit_.shutdown = true;
  };
  player_.RunBtn_OLEDragDrop(0, {Write("m.txt", MotionText(kLoopWithoutExit))});
  player_.RunBtn_Click(0);
  std::vector<int> rows = RowsPlayed();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(limit));
  EXPECT_EQ(rows[0], 0);
  // After row 0 the rows cycle 1, 2, 3: i = 1 gives 1, i = 3 gives 3, and i = 4 gives 1 again.
  for (int i = 1; i < limit; ++i)
    EXPECT_EQ(rows[static_cast<std::size_t>(i)], 1 + (i - 1) % 3) << i;
}

TEST_F(MotionPlayerTest, ClosingTheWindowEndsEveryPlayback) {
  std::string loop = Write("loop.txt", MotionText(kLoopWithoutExit, 1));
  std::string next = Write("next.txt", MotionText({{"+00", "00"}}, 2));
  // The window closes during the fifth motion of the endless loop, so next.txt never plays. The
  // later drops and the click play nothing and show no message.
  onMotion_ = [&](const Played&) {
    if (played_.size() == 5) toolkit_.shutdown = true;
  };
  player_.Form_OLEDragDrop({loop, next});
  EXPECT_EQ(played_.size(), 5u);
  player_.RunBtn_OLEDragDrop(1, {loop, next});
  player_.RunBtn_OLEDragDrop(0, {next});
  player_.RunBtn_Click(0);
  EXPECT_EQ(played_.size(), 5u);
  EXPECT_TRUE(toolkit_.messages.empty());
}

TEST_F(MotionPlayerTest, DropOfOneFileRegistersThenClickPlays) {
  std::string path = Write("m.txt", MotionText({{"+01", "00"}, {"+00", "00"}}));
  // A one-file drop on a button registers it without playing; each click then plays it again from
  // row 0.
  player_.RunBtn_OLEDragDrop(0, {path});
  EXPECT_TRUE(played_.empty());
  EXPECT_EQ(player_.MotionFile()[0], path);
  player_.RunBtn_Click(0);
  EXPECT_EQ(RowsPlayed(), (std::vector<int>{0, 1}));
  player_.RunBtn_Click(0);
  EXPECT_EQ(RowsPlayed(), (std::vector<int>{0, 1, 0, 1}));
  EXPECT_TRUE(toolkit_.messages.empty());
}

TEST_F(MotionPlayerTest, ClickWithNothingRegisteredShowsMessage) {
  player_.RunBtn_OLEDragDrop(0, {Write("m.txt", MotionText({{"+00", "00"}}))});
  player_.RunBtn_Click(1);
  EXPECT_TRUE(played_.empty());
  EXPECT_EQ(toolkit_.messages, std::vector<std::string>{kNoFileMessage});
}

TEST_F(MotionPlayerTest, DropOfTwoFilesPlaysBothAndKeepsTheSecond) {
  std::string first = Write("first.txt", MotionText({{"+01", "00"}, {"+00", "00"}}, 1));
  std::string second = Write("second.txt", MotionText({{"+00", "00"}}, 2));
  // A drop of several files plays them in order at once and registers only the last one on that
  // button; button 0 stays empty.
  player_.RunBtn_OLEDragDrop(1, {first, second});
  EXPECT_EQ(played_, (std::vector<Played>{{1, 0}, {1, 1}, {2, 0}}));
  EXPECT_EQ(player_.MotionFile()[1], second);
  EXPECT_TRUE(player_.MotionFile()[0].empty());
  player_.RunBtn_Click(1);
  EXPECT_EQ(played_.back(), (Played{2, 0}));
  EXPECT_EQ(played_.size(), 4u);
}

TEST_F(MotionPlayerTest, StopOnButtonDropSendsOnlyTheCurrentFileDownItsExit) {
  std::string first = Write("first.txt", MotionText(kLoopWithExit, 1));
  std::string second = Write("second.txt", MotionText({{"+00", "00"}}, 2));
  repeats_ = 9;
  onMotion_ = [&](const Played& p) {
    // The stop during file 1's row 2 lets the loop reach row 3, return to row 1 and take its exit
    // to row 5. The second file still plays afterwards, unlike after a window drop.
    if (p.file == 1 && p.row == 2) player_.StopBtn_Click();
  };
  player_.RunBtn_OLEDragDrop(0, {first, second});
  EXPECT_EQ(played_, (std::vector<Played>{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 1}, {1, 5}, {2, 0}}));
}

TEST_F(MotionPlayerTest, WindowDropPlaysAtOnceAndRegistersOnNoButton) {
  std::string path = Write("m.txt", MotionText({{"+00", "00"}}));
  // A window drop plays at once and stores the file in MotionFile()'s third slot, leaving both
  // button slots empty.
  player_.Form_OLEDragDrop({path});
  EXPECT_EQ(RowsPlayed(), std::vector<int>{0});
  EXPECT_TRUE(player_.MotionFile()[0].empty());
  EXPECT_TRUE(player_.MotionFile()[1].empty());
  EXPECT_EQ(player_.MotionFile()[2], path);
}

struct WindowDropCase {
  const char* name;
  std::vector<RowSpec> first;
  int repeats;
  bool pressStop;
  bool nextPlays;
};

void PrintTo(const WindowDropCase& c, std::ostream* os) { *os << c.name; }

class MotionPlayerWindowDropTest : public MotionPlayerTest,
                                   public ::testing::WithParamInterface<WindowDropCase> {};

// Later files of a window drop play only when the first file ends with the stop flag clear. A step
// of 0 ends it that way; a spent loop sets the flag just as the stop button does. Slot 2 then
// holds the last file played.
TEST_P(MotionPlayerWindowDropTest, NextFilePlaysOnlyWithoutStop) {
  const WindowDropCase& c = GetParam();
  repeats_ = c.repeats;
  onMotion_ = [&](const Played& p) {
    if (c.pressStop && p.file == 1 && p.row == 0) player_.StopBtn_Click();
  };
  std::string first = Write("first.txt", MotionText(c.first, 1));
  std::string second = Write("second.txt", MotionText({{"+00", "00"}}, 2));
  std::string third = Write("third.txt", MotionText({{"+00", "00"}}, 3));
  player_.Form_OLEDragDrop({first, second, third});
  int others = 0;
  for (const Played& p : played_) others += p.file != 1;
  EXPECT_EQ(others, c.nextPlays ? 2 : 0);
  EXPECT_EQ(player_.MotionFile()[2], c.nextPlays ? third : first);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, MotionPlayerWindowDropTest,
    ::testing::Values(WindowDropCase{"StepZero", {{"+01", "00"}, {"+00", "00"}}, 1, false, true},
                      WindowDropCase{"LoopRanOut", kLoopWithExit, 1, false, false},
                      WindowDropCase{"Stopped", kLoopWithExit, 9, true, false},
                      WindowDropCase{"StoppedWithoutExit", {{"+00", "00"}}, 1, true, false}),
    testing::CaseName());

TEST_F(MotionPlayerTest, IgnoredWhileBusy) {
  std::string path = Write("m.txt", MotionText({{"+00", "00"}}));
  player_.RunBtn_OLEDragDrop(0, {path});
  // With toolkit_.runTimer set, every drop and click is expected to be ignored: nothing plays, no
  // message appears, and only the earlier registration remains.
  toolkit_.runTimer = true;
  std::string other = Write("other.txt", MotionText({{"+00", "00"}}));
  player_.RunBtn_OLEDragDrop(0, {other});
  player_.RunBtn_OLEDragDrop(1, {other, other});
  player_.Form_OLEDragDrop({other});
  player_.RunBtn_Click(0);
  player_.RunBtn_Click(1);
  EXPECT_TRUE(played_.empty());
  EXPECT_TRUE(toolkit_.messages.empty());
  EXPECT_EQ(player_.MotionFile()[0], path);
  EXPECT_TRUE(player_.MotionFile()[1].empty());
  EXPECT_TRUE(player_.MotionFile()[2].empty());
}

TEST_F(MotionPlayerTest, MissingOrUnreadableOrNonMotionFilePlaysNothing) {
  std::string missing = files_.InProgramFolder("missing.txt");
  std::string unreadable = Write("locked.txt", MotionText({{"+00", "00"}}));
  std::string notMotion = Write("notes.txt", "notes\r\n" + MotionText({{"+00", "00"}}));
  // This player reads through UnreadableFiles. The missing file, the unreadable one and a file
  // whose first line is no motion row each still get registered on button 0, but they play nothing
  // and show no message.
  UnreadableFiles files(Folder(), unreadable);
  MotionPlayer player(
      toolkit_, files, table_,
      [this](std::string& line, std::int16_t mode) { return Motion(line, mode); },
      [] { return 1; });
  for (const std::string& path : {missing, unreadable, notMotion}) {
    player.RunBtn_OLEDragDrop(0, {path});
    player.RunBtn_Click(0);
    player.Form_OLEDragDrop({path});
    EXPECT_EQ(player.MotionFile()[0], path);
  }
  EXPECT_TRUE(played_.empty());
  EXPECT_TRUE(toolkit_.messages.empty());
}

TEST_F(MotionPlayerTest, LinuxLineEndsPlay) {
  player_.Form_OLEDragDrop({Write("m.txt", "@30A80,+01!00\n@31A80,+00!00\n")});
  // Lone line feeds end lines too; the rows are named by their time fields, 0x30 and 0x31.
  EXPECT_EQ(RowsPlayed(), (std::vector<int>{0x30, 0x31}));
}

TEST_F(MotionPlayerTest, StopFlagIsClearedWhenAPlaybackStarts) {
  player_.StopBtn_Click();
  EXPECT_TRUE(player_.StopFlag());
  // The earlier press is cleared when this playback starts, so row 0's stop target 5 is not taken
  // and rows 0 and 1 both play. Step 0 then ends playback with the flag clear.
  player_.Form_OLEDragDrop({Write("m.txt", MotionText({{"+01", "05"}, {"+00", "00"}}))});
  EXPECT_EQ(RowsPlayed(), (std::vector<int>{0, 1}));
  EXPECT_FALSE(player_.StopFlag());
}

}  // namespace
}  // namespace marlu
