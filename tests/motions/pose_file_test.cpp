// SPDX-License-Identifier: GPL-3.0-or-later
#include "motions/pose_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "motions/motion_file.h"
#include "support/case_names.h"
#include "support/fake_toolkit.h"
#include "support/folder_files.h"
#include "support/pose_lines.h"
#include "support/save_messages.h"

namespace marlu {
namespace {

namespace fs = std::filesystem;

using testing::ExpectSaveFailed;

// "@30A80B80...X80,+00!00": every channel at logical position 128.
std::string AllAt128() { return testing::UniformPoseLine("30", 128, ",+00!00"); }

// A table with mixed directions and trims whose every channel stands at logical position `v`.
ChannelTable TableAt(int v) {
  // Even channels are reversed and trims run from -3 to 3 (channel 2 gets 2 % 7 - 3 = -1), and
  // each CurrentPos is the servo value for logical `v`. PoseFileLine must undo both direction and
  // trim for every channel to print `v` everywhere.
  ChannelTable table;
  for (int n = 1; n <= kChannels; ++n) {
    auto i = static_cast<std::size_t>(n);
    table.Reverse[i] = n % 2 == 0 ? -1 : 0;
    table.Trim[i] = static_cast<std::int16_t>(n % 7 - 3);
    table.CurrentPos[i] = table.ServoFromLogical(n, static_cast<std::int16_t>(v));
  }
  return table;
}

// files_ is built from Folder(), which reads dir_, so dir_ must stay declared above files_;
// members initialise in declaration order. Each test gets a fresh temporary folder.
class PoseFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Valid()); }

  std::string Folder() const { return dir_.Utf8(); }

  std::optional<std::string> Bytes(const std::string& name) const { return dir_.Read(name); }

  // Every name in the folder, hidden ones included, in order.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    // directory_iterator gives no fixed order, hence the sort before comparing.
    for (const fs::directory_entry& e : fs::directory_iterator(dir_.Path())) {
      names.push_back(testing::Utf8FromPath(e.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempFolder dir_;
  testing::FakeToolkit toolkit_;
  testing::FolderFiles files_{Folder()};
};

TEST(PoseFileLine, AllAt128WithDirectionsAndTrims) {
  EXPECT_EQ(PoseFileLine(TableAt(128)), AllAt128());
  // 82 is the 75-character pose, "@", two time characters and three per channel A to X, plus the 7
  // characters of ",+00!00".
  EXPECT_EQ(PoseFileLine(TableAt(128)).size(), 82u);
}

// Channel n stands at logical n * 10. Channel n's hex field starts at 3n + 1, after "@", the two
// time characters and n letters (channel 1 at index 4).
TEST(PoseFileLine, PlaysBackToTheSamePose) {
  ChannelTable table = TableAt(0);
  for (int n = 1; n <= kChannels; ++n) {
    auto i = static_cast<std::size_t>(n);
    table.CurrentPos[i] = table.ServoFromLogical(n, static_cast<std::int16_t>(n * 10));
  }
  MotionTable rows = ReadMotionTable(PoseFileLine(table) + "\r\n");
  EXPECT_EQ(rows[0].step, 0);
  EXPECT_EQ(rows[0].stop, 0);
  EXPECT_TRUE(rows[1].pose.empty());
  std::string line = ConvMotionLine(table, rows[0].pose);
  for (int n = 1; n <= kChannels; ++n) {
    EXPECT_EQ(ReadHexField(line, static_cast<std::size_t>(3 * n + 1)), table.CurrentPos[n]) << n;
  }
}

// Channel 3 is normal with trim 5 but sits at servo 3, below its trim. Its field, letter at index
// 9 = 3 * 3, must read "C02".
TEST(PoseFileLine, BelowTrimSavesTheDistance) {
  ChannelTable table = TableAt(128);
  table.Reverse[3] = 0;
  table.Trim[3] = 5;
  table.CurrentPos[3] = 3;
  EXPECT_EQ(PoseFileLine(table).substr(9, 3), "C02");
}

// The multi-byte UTF-8 name is written byte for byte with ".txt" appended. The 84 bytes are the
// 82-character line plus CR LF, and a good save shows no message.
TEST_F(PoseFileTest, SavesLineAndCrLf) {
  // The name as the text box starts with it.
  const std::string name = "\xE3\x83\x9D\xE3\x83\xBC\xE3\x82\xBA\xEF\xBC\x91";
  EXPECT_TRUE(SavePose(toolkit_, files_, TableAt(128), name));
  EXPECT_EQ(Bytes(name + ".txt"), AllAt128() + "\r\n");
  EXPECT_EQ(Bytes(name + ".txt")->size(), 84u);
  EXPECT_TRUE(toolkit_.messages.empty());
}

// The second save must overwrite the one file and leave nothing else beside it. EXPECT_NE makes
// sure the content check would notice an unchanged file.
TEST_F(PoseFileTest, SavingAgainReplaces) {
  ASSERT_TRUE(SavePose(toolkit_, files_, TableAt(128), "p"));
  ChannelTable other = TableAt(0x3C);
  ASSERT_TRUE(SavePose(toolkit_, files_, other, "p"));
  EXPECT_EQ(Bytes("p.txt"), PoseFileLine(other) + "\r\n");
  EXPECT_NE(PoseFileLine(other), AllAt128());
  EXPECT_EQ(Entries(), std::vector<std::string>{"p.txt"});
}

// Messages are cleared on each pass, so every refused name must show exactly one message.
// Blank-only names, multi-byte blanks included, count as empty.
TEST_F(PoseFileTest, EmptyOrBlankNamesAreRefused) {
  // A hidden ".txt" or a " .txt" would be a file nobody finds again.
  for (const std::string name : {"", " ", "\t", "\xE3\x80\x80", "  \xE3\x80\x80 "}) {
    SCOPED_TRACE("\"" + name + "\"");
    toolkit_.messages.clear();
    EXPECT_FALSE(IsPoseFileName(name));
    EXPECT_FALSE(SavePose(toolkit_, files_, TableAt(128), name));
    ASSERT_EQ(toolkit_.messages.size(), 1u);
    EXPECT_EQ(toolkit_.messages[0],
              "ファイルが保存できませんでした。\nファイル名を入力してください。");
  }
  EXPECT_TRUE(Entries().empty());
}

// ".." and "x." become "...txt" and "x..txt". "COM10", "console" and "nul2" are not device names.
// The entry count shows no two names landed on the same file.
TEST_F(PoseFileTest, NamesThatAreFineElsewhere) {
  // Each one saves as a file of its own, on Windows too.
  const std::vector<std::string> names = {"..",    "a b",     " lead", "trail ", "x.",
                                          "COM10", "console", "nul2",  "@#!"};
  for (const std::string& name : names) {
    EXPECT_TRUE(IsPoseFileName(name)) << name;
    EXPECT_TRUE(SavePose(toolkit_, files_, TableAt(128), name)) << name;
    EXPECT_EQ(Bytes(name + ".txt"), AllAt128() + "\r\n") << name;
  }
  EXPECT_EQ(Entries().size(), names.size());
  EXPECT_TRUE(toolkit_.messages.empty());
}

// `name` labels the test case; `file` is the text offered as the file name.
struct RefusedName {
  const char* name;
  std::string file;
  // What the reason names: the character at fault, or the reserved name.
  std::string why;
};

class PoseFileNameTest : public PoseFileTest, public ::testing::WithParamInterface<RefusedName> {};

TEST_P(PoseFileNameTest, RefusedNameShowsMessageAndWritesNothing) {
  EXPECT_FALSE(IsPoseFileName(GetParam().file));
  EXPECT_FALSE(SavePose(toolkit_, files_, TableAt(128), GetParam().file));
  ExpectSaveFailed(toolkit_.messages, GetParam().why);
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

// A path is reported by its first refused character, so "../up" names "/". Device names match in
// any case, before an extension or with trailing blanks, and the message quotes them as typed.
INSTANTIATE_TEST_SUITE_P(
    Names, PoseFileNameTest,
    ::testing::Values(
        RefusedName{"LessThan", "a<b", "「<」"}, RefusedName{"GreaterThan", "a>b", "「>」"},
        RefusedName{"Colon", "a:b", "「:」"}, RefusedName{"Quote", "a\"b", "「\"」"},
        RefusedName{"Slash", "a/b", "「/」"}, RefusedName{"Backslash", "a\\b", "「\\」"},
        RefusedName{"Bar", "a|b", "「|」"}, RefusedName{"QuestionMark", "a?b", "「?」"},
        RefusedName{"Star", "a*b", "「*」"}, RefusedName{"ParentBySlash", "../up", "「/」"},
        RefusedName{"ParentByBackslash", "..\\up", "「\\」"},
        RefusedName{"TrailingSlash", "sub/", "「/」"}, RefusedName{"AbsolutePath", "/abs", "「/」"},
        RefusedName{"NulCharacter", std::string("a\0b", 3), "制御文字"},
        RefusedName{"Tab", "a\tb", "制御文字"}, RefusedName{"LineFeed", "a\nb", "制御文字"},
        RefusedName{"ControlCharacter", "\x1F", "制御文字"},
        RefusedName{"DeviceCon", "CON", "「CON」"},
        RefusedName{"DeviceLowerCase", "con", "「con」"},
        RefusedName{"DeviceWithExtension", "Nul.backup", "「Nul」"},
        RefusedName{"DeviceWithTrailingBlank", "aux ", "「aux 」"},
        RefusedName{"DeviceCom1", "COM1", "「COM1」"},
        RefusedName{"DeviceLpt9", "lpt9", "「lpt9」"}, RefusedName{"DevicePrn", "prn", "「prn」"}),
    testing::CaseName());

// A folder already holding the target name makes the save fail. The message names the program's
// folder, and the directory survives untouched.
TEST_F(PoseFileTest, FolderInTheWayShowsMessageAndLeavesNoFile) {
  ASSERT_TRUE(fs::create_directory(dir_.Path() / "p.txt"));
  EXPECT_FALSE(SavePose(toolkit_, files_, TableAt(128), "p"));
  ExpectSaveFailed(toolkit_.messages, "「" + Folder() + "」");
  EXPECT_TRUE(fs::is_directory(dir_.Path() / "p.txt"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"p.txt"});
}

// The failure here comes from the file system, not from the name check, so the message names the
// folder.
TEST_F(PoseFileTest, NameTooLongForTheSystemShowsMessage) {
  EXPECT_FALSE(SavePose(toolkit_, files_, TableAt(128), std::string(300, 'a')));
  ExpectSaveFailed(toolkit_.messages, "「" + Folder() + "」");
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

TEST_F(PoseFileTest, MissingFolderShowsMessage) {
  testing::FolderFiles nowhere(Folder() + "/missing");
  EXPECT_FALSE(SavePose(toolkit_, nowhere, TableAt(128), "p"));
  ExpectSaveFailed(toolkit_.messages, "「" + Folder() + "/missing」");
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

// The failed second save must leave the first file's bytes intact.
TEST_F(PoseFileTest, AFolderNobodyCanWriteShowsMessage) {
  // The program's folder is a path below a regular file: nobody, not even an administrator, can
  // create a file there.
  ASSERT_TRUE(SavePose(toolkit_, files_, TableAt(128), "p"));
  testing::FolderFiles below(Folder() + "/p.txt");
  EXPECT_FALSE(SavePose(toolkit_, below, TableAt(0x3C), "p"));
  ExpectSaveFailed(toolkit_.messages, "「" + Folder() + "/p.txt」");
  EXPECT_EQ(Bytes("p.txt"), AllAt128() + "\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"p.txt"});
}

}  // namespace
}  // namespace marlu
