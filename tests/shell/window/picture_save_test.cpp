// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the drawing area's picture: the menu entry through the real file dialog, and the write
// itself where the target cannot take it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include "platform/qt_text_files.h"
#include "shell/window/picture_file.h"
#include "support/failing_writes.h"
#include "support/fake_toolkit.h"
#include "support/folder_faults.h"
#include "support/program_folder.h"
#include "support/shown_window.h"

namespace marlu {
namespace {

constexpr const char* kFailed = "ファイルが保存できませんでした。";

// The file dialog the entry opened, once it is up.
QFileDialog* OpenDialog() {
  QFileDialog* dialog = nullptr;
  const bool up = QTest::qWaitFor(
      [&] {
        dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        return dialog != nullptr;
      },
      5000);
  return up ? dialog : nullptr;
}

using SavePictureEntry = testing::ShownWindowTest;

TEST_F(SavePictureEntry, SavesTheDrawingAreaThroughTheDialog) {
  QCoreApplication::processEvents();
  // "画像1.png" is taken, so the dialog offers the next name.
  w.folder.Write("画像1.png", "not a picture");
  const QImage expected = f.Surface().Image().copy();
  const QImage window = f.grab().toImage();

  f.SavePictureAct->trigger();
  QFileDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  ASSERT_EQ(dialog->selectedFiles().size(), 1);
  EXPECT_EQ(dialog->selectedFiles()[0], QString::fromStdString(w.folder.File("画像2.png")));
  // The user presses the dialog's save button.
  auto* buttons = dialog->findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  ASSERT_NE(buttons->button(QDialogButtonBox::Save), nullptr);
  buttons->button(QDialogButtonBox::Save)->click();
  const std::string path = w.folder.File("画像2.png");
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QString::fromStdString(path)); }, 5000));

  QImage saved(QString::fromStdString(path), "PNG");
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), f.size()) << "the whole drawing area";
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), expected) << "pixel for pixel";
  int lit = 0;
  for (int y = 0; y < saved.height(); y += 2) {
    for (int x = 0; x < saved.width(); x += 2) lit += saved.pixel(x, y) != qRgb(0, 0, 0);
  }
  EXPECT_GT(lit, 1000) << "the figure is in it";
  // Without the panel: where the window shows the save button, the picture is black.
  const QPoint button = f.SaveP->mapTo(&f, f.SaveP->rect().center());
  EXPECT_GT(qGray(window.pixel(button)), 150);
  EXPECT_EQ(saved.pixel(button), qRgb(0, 0, 0));
  EXPECT_EQ(w.folder.Read("画像1.png"), "not a picture");
  EXPECT_TRUE(w.toolkit.messages.empty());

  // The next save offers the next free name in the folder of the last one.
  f.SavePictureAct->trigger();
  dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->selectedFiles().value(0), QString::fromStdString(w.folder.File("画像3.png")));
  dialog->reject();
  QCoreApplication::processEvents();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(w.folder.File("画像3.png"))));
}

class SavePictureTest : public ::testing::Test {
 protected:
  testing::ProgramFolder folder;
  testing::FakeToolkit toolkit;
  QImage image{64, 48, QImage::Format_RGB32};
  const std::string old = "old picture";

  void SetUp() override {
    image.fill(Qt::black);
    for (int i = 0; i < 40; ++i) image.setPixel(i, i, qRgb(200, 10 * (i % 20), 30));
  }

  // The save fails with the message, the old file stays as it was, and nothing else is left.
  void ExpectFailed(const QString& dir, const std::string& path, const QImage& picture) {
    QtTextFiles files(folder.Path());
    const QStringList before =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_FALSE(SavePicture(toolkit, files, picture, path));
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0], kFailed);
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before)
        << "no partial file left behind";
  }
};

TEST_F(SavePictureTest, WritesPngReplacingAnOldFile) {
  folder.Write("pic.png", old);
  QtTextFiles files(folder.Path());
  ASSERT_TRUE(SavePicture(toolkit, files, image, folder.File("pic.png")));
  EXPECT_TRUE(toolkit.messages.empty());
  QImage back(QString::fromStdString(folder.File("pic.png")), "PNG");
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);
  EXPECT_EQ(QDir(folder.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(SavePictureTest, FailuresLeaveNothingBehind) {
  ASSERT_TRUE(QDir(folder.dir.path()).mkdir("taken.png"));
  folder.Write("pic.png", old);
  struct Case {
    const char* what;
    std::string path;
    QImage picture;
  } cases[] = {
      {"a folder that does not exist", folder.File("missing/pic.png"), image},
      {"a folder in the file's place", folder.File("taken.png"), image},
      {"an empty path", "", image},
      {"no picture", folder.File("pic.png"), QImage()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    toolkit.messages.clear();
    ExpectFailed(folder.dir.path(), c.path, c.picture);
    EXPECT_EQ(folder.Read("pic.png"), old);
  }
}

TEST_F(SavePictureTest, ReadOnlyFolder) {
  const QString dir = folder.dir.path();
  folder.Write("pic.png", old);
  testing::ImmutableFolder locked(dir);
  if (!locked.Ok()) GTEST_SKIP() << "cannot make a folder read-only here";
  ExpectFailed(dir, folder.File("pic.png"), image);
  EXPECT_EQ(folder.Read("pic.png"), old);
}

TEST_F(SavePictureTest, FullFolder) {
  const QString dir = folder.dir.path() + "/small";
  ASSERT_TRUE(QDir().mkpath(dir));
  testing::SmallFileSystem small(dir);
  if (!small.Ok()) GTEST_SKIP() << "cannot mount a small file system here";
  const std::string path = (dir + "/pic.png").toStdString();
  {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old.data(), static_cast<qint64>(old.size()));
  }
  small.Fill();
  // A picture that cannot be squeezed into the few bytes that may be left.
  QImage noise(256, 256, QImage::Format_RGB32);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 256, x, y));
  }
  ExpectFailed(dir, path, noise);
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toStdString(), old);
}

// The same failures for every user, from writes that fail as the system's do: the one message,
// the old file as it was.
TEST_F(SavePictureTest, WritesThatFailLeaveTheOldFile) {
  folder.Write("pic.png", old);
  const QtTextFiles real(folder.Path());
  for (const int error : {EROFS, EACCES, EPERM, ENOSPC}) {
    SCOPED_TRACE(error);
    toolkit.messages.clear();
    const testing::FailingWrites files(real, error);
    EXPECT_FALSE(SavePicture(toolkit, files, image, folder.File("pic.png")));
    EXPECT_EQ(files.writes, 1) << "the picture was encoded and handed to the files";
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0], kFailed);
    EXPECT_EQ(folder.Read("pic.png"), old);
  }
}

TEST(DefaultPictureName, FirstFreeNumber) {
  testing::ProgramFolder folder;
  QtTextFiles files(folder.Path());
  EXPECT_EQ(DefaultPictureName(files, folder.Path()), "画像1.png");
  folder.Write("画像1.png", "x");
  folder.Write("画像3.png", "x");
  EXPECT_EQ(DefaultPictureName(files, folder.Path()), "画像2.png");
  folder.Write("画像2.png", "x");
  EXPECT_EQ(DefaultPictureName(files, folder.Path()), "画像4.png");
}

}  // namespace
}  // namespace marlu
