// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt_text_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "common/text_decoding.h"
#include "support/case_names.h"

namespace marlu {
namespace {

namespace fs = std::filesystem;

// "ポーズ１ (pose 1)" in the two encodings a motion or pose file may come in.
constexpr std::string_view kJapaneseUtf8 =
    "\xE3\x83\x9D\xE3\x83\xBC\xE3\x82\xBA\xEF\xBC\x91 (pose 1)\r\n@30A80,+00!00\r\n";
// Each encoding test writes one of these two strings and expects the UTF-8 one back, so both must
// spell the same characters; they share the ASCII tail, so only the leading characters differ.
constexpr std::string_view kJapaneseSjis =
    "\x83\x7C\x81\x5B\x83\x59\x82\x50 (pose 1)\r\n@30A80,+00!00\r\n";

// Each test gets a fresh temporary folder, which files_ treats as its program folder. The helpers
// reach the disk through QFile and QDir, not QtTextFiles, so what QtTextFiles reads and writes is
// checked independently of it.
class QtTextFilesTest : public ::testing::Test {
 protected:
  // If the temporary folder could not be made, every path below would point nowhere, so the test
  // stops here.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  std::string Folder() const { return dir_.path().toStdString(); }
  std::string Path(const std::string& name) const { return Folder() + "/" + name; }

  // The bytes go to disk exactly as given, CRLF endings and raw encoding bytes included. A failed
  // ASSERT only leaves this helper; the calling test carries on.
  void WriteBytes(const std::string& name, std::string_view bytes) const {
    QFile out(QString::fromStdString(Path(name)));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes.data(), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
  }

  // An unopenable file gives a marker string instead of an error, so a comparison against expected
  // content fails with a readable message.
  std::string ReadBytes(const std::string& name) const {
    QFile in(QString::fromStdString(Path(name)));
    if (!in.open(QIODevice::ReadOnly)) return "(unreadable)";
    return in.readAll().toStdString();
  }

  // Hidden and system entries are counted too, so a temporary or backup file left behind by a
  // write shows up in the total.
  int EntryCount() const {
    return static_cast<int>(
        QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
            .size());
  }

  QTemporaryDir dir_;
  // dir_ is declared before files_, so it is already constructed when Folder() is called here;
  // swapping the two members would read an unconstructed dir_.
  QtTextFiles files_{Folder()};
};

// A trailing slash is dropped: given Folder() + "/", ProgramFolder returns Folder().
// InProgramFolder then joins the folder and the name with a single slash.
TEST_F(QtTextFilesTest, FolderAndPathsInIt) {
  QtTextFiles withSlash(Folder() + "/");
  EXPECT_EQ(withSlash.ProgramFolder(), Folder());
  EXPECT_EQ(files_.InProgramFolder("DEF.INI"), Folder() + "/DEF.INI");
}

struct EncodingCase {
  const char* name;
  std::string bytes;
};

// gtest prints parameters through this, so a failure names the case instead of dumping raw bytes.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class QtTextFilesEncodingTest : public QtTextFilesTest,
                                public ::testing::WithParamInterface<EncodingCase> {};

// ReadText returns UTF-8 whatever the file's encoding and drops a leading BOM, so all three cases
// compare against the same string.
TEST_P(QtTextFilesEncodingTest, JapaneseReadsAsUtf8) {
  WriteBytes("pose.txt", GetParam().bytes);
  std::optional<std::string> text = files_.ReadText(Path("pose.txt"));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, std::string(kJapaneseUtf8));
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, QtTextFilesEncodingTest,
    ::testing::Values(EncodingCase{"Utf8", std::string(kJapaneseUtf8)},
                      EncodingCase{"Utf8WithBom", "\xEF\xBB\xBF" + std::string(kJapaneseUtf8)},
                      EncodingCase{"ShiftJis", std::string(kJapaneseSjis)}),
    testing::CaseName());

TEST_F(QtTextFilesTest, ShiftJisReadsAsWindowsCodePage) {
  // CP932's own mappings: wave dash as FULLWIDTH TILDE, NEC circled one, 0x5C as backslash.
  WriteBytes("cp932.txt", "\x81\x60\x87\x40\x5C");
  // The expected value is a filled optional, so this single comparison also checks that the read
  // succeeded.
  EXPECT_EQ(files_.ReadText(Path("cp932.txt")),
            std::optional<std::string>("\xEF\xBD\x9E\xE2\x91\xA0\\"));
}

TEST(TextDecoding, EveryWindowsCharacterReadsAsQtReadsIt) {
  // The program once read Shift-JIS through Qt (ICU's table). Every double-byte character the
  // code page maps still gives the same text.
  QStringDecoder qt("Shift_JIS", QStringDecoder::Flag::Stateless);
  // A Qt build without a Shift-JIS codec gives an invalid decoder, so the test is skipped rather
  // than failed.
  if (!qt.isValid()) GTEST_SKIP() << "this Qt has no Shift-JIS table";
  int mapped = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    // 0xA0 to 0xDF are single-byte characters in Shift-JIS, not lead bytes.
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      // 0x7F is never a trail byte.
      if (trail == 0x7F) continue;
      const std::optional<char32_t> c =
          Cp932DoubleByte(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
      // Pairs that the table leaves unmapped are skipped, not compared with Qt's replacement
      // character.
      if (!c) continue;
      ++mapped;
      const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const QString expected = qt.decode(QByteArrayView(bytes, 2));
      // The comparison is against one UTF-16 unit, so each mapped character must fit in a single
      // char16_t. ASSERT stops at the first mismatch and prints the pair in hex.
      ASSERT_EQ(expected, QString(QChar(static_cast<char16_t>(*c))))
          << std::hex << "at 0x" << lead << trail;
    }
  }
  // JIS X 0208, the NEC and IBM rows and the user-defined area.
  EXPECT_GT(mapped, 7000);
}

// Only the readable prefix is pinned down. After it the test asks for something more, not for
// particular replacement characters, so any substitution for the bad bytes passes.
TEST_F(QtTextFilesTest, InvalidBytesKeepTheReadableText) {
  // Neither UTF-8 nor Shift-JIS: a lone lead byte at the end and bytes no table maps.
  WriteBytes("bad.txt", "@30A80,+01!00\r\n\xFF\xFD\x80\x81");
  std::optional<std::string> text = files_.ReadText(Path("bad.txt"));
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->starts_with("@30A80,+01!00\r\n"));
  EXPECT_GT(text->size(), std::string_view("@30A80,+01!00\r\n").size());
}

// An empty file reads as an empty text, not as a missing one.
TEST_F(QtTextFilesTest, EmptyFileReadsEmpty) {
  WriteBytes("empty.txt", "");
  EXPECT_EQ(files_.ReadText(Path("empty.txt")), std::optional<std::string>(""));
}

// A missing file and a folder both give no value, so a caller cannot tell the two apart from the
// result.
TEST_F(QtTextFilesTest, MissingFileOrFolderReadsNothing) {
  EXPECT_FALSE(files_.ReadText(Path("missing.txt")).has_value());
  ASSERT_TRUE(QDir(dir_.path()).mkdir("sub"));
  EXPECT_FALSE(files_.ReadText(Path("sub")).has_value());
}

TEST_F(QtTextFilesTest, ExistsOnlyForFiles) {
  WriteBytes("a.txt", "x");
  ASSERT_TRUE(QDir(dir_.path()).mkdir("sub"));
  EXPECT_TRUE(files_.Exists(Path("a.txt")));
  EXPECT_FALSE(files_.Exists(Path("sub")));
  EXPECT_FALSE(files_.Exists(Path("missing.txt")));
}

// If links cannot be created here, for example without the right to create them, the test is
// skipped instead of failing.
TEST_F(QtTextFilesTest, ExistsFollowsLinks) {
  WriteBytes("a.txt", "x");
  std::error_code ec;
  fs::create_symlink(fs::path(Path("a.txt")), fs::path(Path("link.txt")), ec);
  fs::create_symlink(fs::path(Path("gone.txt")), fs::path(Path("dangling.txt")), ec);
  if (ec) GTEST_SKIP() << "links cannot be made here: " << ec.message();
  EXPECT_TRUE(files_.Exists(Path("link.txt")));
  EXPECT_FALSE(files_.Exists(Path("dangling.txt")));
}

// Each write leaves exactly one entry in the folder, so nothing made along the way may remain. The
// bytes are stored as given, with CRLF kept.
TEST_F(QtTextFilesTest, WriteCreatesAndReplaces) {
  // A Japanese name, as the pose file's default name is.
  const std::string name = "\xE3\x83\x9D\xE3\x83\xBC\xE3\x82\xBA\xEF\xBC\x91.txt";
  ASSERT_TRUE(files_.WriteReplacing(Path(name), "first line\r\n"));
  EXPECT_EQ(ReadBytes(name), "first line\r\n");
  ASSERT_TRUE(files_.WriteReplacing(Path(name), "2nd\r\n"));
  EXPECT_EQ(ReadBytes(name), "2nd\r\n");
  EXPECT_EQ(EntryCount(), 1);
}

// The folder under the target name must still be a folder afterwards, and no side file may remain.
TEST_F(QtTextFilesTest, WriteOverFolderFailsAndLeavesNoFile) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("taken.txt"));
  EXPECT_FALSE(files_.WriteReplacing(Path("taken.txt"), "line\r\n"));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(Path("taken.txt"))).isDir());
  EXPECT_EQ(EntryCount(), 1);
}

// The program folder itself does not exist. The write fails without creating it, so the temporary
// folder stays empty.
TEST_F(QtTextFilesTest, WriteIntoMissingFolderFails) {
  QtTextFiles nowhere(Path("missing"));
  EXPECT_FALSE(nowhere.WriteReplacing(nowhere.InProgramFolder("x.txt"), "line\r\n"));
  EXPECT_EQ(EntryCount(), 0);
}

TEST_F(QtTextFilesTest, WriteIntoAFolderNobodyCanWriteFails) {
  // A path below a regular file: no user, not even an administrator, can create anything there.
  WriteBytes("plain", "old\r\n");
  // The program folder here is a regular file, so x.txt would lie below a file; the file's old
  // content must survive.
  QtTextFiles below(Path("plain"));
  EXPECT_FALSE(below.WriteReplacing(below.InProgramFolder("x.txt"), "new\r\n"));
  EXPECT_EQ(ReadBytes("plain"), "old\r\n");
  EXPECT_EQ(EntryCount(), 1);
}

}  // namespace
}  // namespace marlu
