// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the pose where the folder cannot take it: read-only, and full. Root ignores permission
// bits, so the folder is made immutable (chattr) or a tiny file system is mounted in its place;
// without root, the same failures come from files whose writes fail as the system's would.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "motions/pose_file.h"
#include "platform/qt_text_files.h"
#include "support/failing_writes.h"
#include "support/fake_toolkit.h"
#include "support/folder_faults.h"
#include "support/program_folder.h"
#include "support/save_messages.h"

namespace marlu {
namespace {

class PoseSaveFaultsTest : public ::testing::Test {
 protected:
  testing::ProgramFolder folder;
  testing::FakeToolkit toolkit;
  ChannelTable table;
  const std::string old = "@30A01,+00!00\r\n";

  void SetUp() override {
    for (int n = 1; n <= 24; ++n) table.CurrentPos[n] = 128;
  }

  void ExpectFailedAndUntouched(const QString& dir) {
    QtTextFiles files(dir.toStdString());
    EXPECT_FALSE(SavePose(toolkit, files, table, "pose"));
    // The fixed text, then the folder and the system's reason.
    testing::ExpectSaveFailedBecause(
        toolkit.messages, "フォルダ「" + dir.toStdString() + "」に書き込めませんでした（");
    QFile f(dir + "/pose.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), old) << "the earlier file is intact";
    QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(entries.filter("pose.txt.").isEmpty()) << "no partial file left behind";
  }
};

TEST_F(PoseSaveFaultsTest, ReadOnlyFolder) {
  QString dir = folder.dir.path();
  folder.Write("pose.txt", old);
  testing::ImmutableFolder locked(dir);
  if (!locked.Ok()) GTEST_SKIP() << "cannot make a folder read-only here";
  ExpectFailedAndUntouched(dir);
}

TEST_F(PoseSaveFaultsTest, FullFolder) {
  QString dir = folder.dir.path() + "/small";
  ASSERT_TRUE(QDir().mkpath(dir));
  testing::SmallFileSystem small(dir);
  if (!small.Ok()) GTEST_SKIP() << "cannot mount a small file system here";
  {
    QFile f(dir + "/pose.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old.data(), static_cast<qint64>(old.size()));
  }
  small.Fill();
  ExpectFailedAndUntouched(dir);
}

// The same failures for every user: the message is the one the real failure gives, word for word,
// and the earlier file stays.
TEST_F(PoseSaveFaultsTest, WritesThatFailSayWhyInTheSystemsWords) {
  struct Case {
    const char* what;
    int error;
    const char* reason;
  } cases[] = {
      {"a read-only file system", EROFS, "Read-only file system"},
      {"a folder the user may not write", EACCES, "Permission denied"},
      {"an immutable folder", EPERM, "Operation not permitted"},
      {"a full disk", ENOSPC, "No space left on device"},
  };
  folder.Write("pose.txt", old);
  const std::string dir = folder.dir.path().toStdString();
  const QtTextFiles real(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    toolkit.messages.clear();
    const testing::FailingWrites files(real, c.error);
    EXPECT_FALSE(SavePose(toolkit, files, table, "pose"));
    EXPECT_EQ(files.writes, 1);
    EXPECT_EQ(files.lastPath, dir + "/pose.txt");
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0], "ファイルが保存できませんでした。\nフォルダ「" + dir +
                                       "」に書き込めませんでした（" + c.reason + "）。");
    QFile f(folder.dir.path() + "/pose.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), old);
  }
}

}  // namespace
}  // namespace marlu
