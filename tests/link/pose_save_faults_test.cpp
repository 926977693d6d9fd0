// Saving the pose where the folder cannot take it: read-only, and full. Root ignores permission
// bits, so the folder is made immutable (chattr) or a tiny file system is mounted in its place.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <utility>
#include <vector>

#include "link/pose_file.h"
#include "platform/qt_text_files.h"
#include "support/fake_toolkit.h"
#include "support/program_folder.h"

namespace marlu {
namespace {

bool RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class PoseSaveFaultsTest : public ::testing::Test {
 protected:
  testing::ProgramFolder folder;
  testing::FakeToolkit toolkit;
  ChannelTable table;
  const std::string old = "@30A01,+00!00\r\n";

  // Undone whatever the test's outcome, so no immutable folder or mount is left behind.
  std::vector<std::pair<QString, QStringList>> cleanup;

  void SetUp() override {
    for (int n = 1; n <= 24; ++n) table.CurrentPos[n] = 128;
  }
  void TearDown() override {
    for (const auto& [program, args] : cleanup) RunTool(program, args);
  }

  void ExpectFailedAndUntouched(const QString& dir) {
    QtTextFiles files(dir.toStdString());
    EXPECT_FALSE(SavePose(toolkit, files, table, "pose"));
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0], "ファイルが保存できませんでした。");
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
  if (!RunTool("chattr", {"+i", dir})) GTEST_SKIP() << "cannot make a folder read-only here";
  cleanup.push_back({"chattr", {"-i", dir}});
  ExpectFailedAndUntouched(dir);
}

TEST_F(PoseSaveFaultsTest, FullFolder) {
  QString dir = folder.dir.path() + "/small";
  ASSERT_TRUE(QDir().mkpath(dir));
  if (!RunTool("mount", {"-t", "tmpfs", "-o", "size=8k", "tmpfs", dir})) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  cleanup.push_back({"umount", {dir}});
  {
    QFile f(dir + "/pose.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old.data(), static_cast<qint64>(old.size()));
  }
  // Fill what is left (dd ends with "no space left", as it should).
  RunTool("dd", {"if=/dev/zero", "of=" + dir + "/filler", "bs=1k", "count=64"});
  ExpectFailedAndUntouched(dir);
}

}  // namespace
}  // namespace marlu
