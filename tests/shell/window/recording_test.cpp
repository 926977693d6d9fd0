// SPDX-License-Identifier: GPL-3.0-or-later
// Recording what the robot was told, through the real window: the drawing area's menu entries,
// lines from a controlling program on a real pseudo-terminal, the save dialog, playback from a
// motion button, the row limit, and the file the command line names.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "motions/motion_file.h"
#include "robot/motion_control.h"
#include "support/failing_writes.h"
#include "support/folder_faults.h"
#include "support/link_peers.h"
#include "support/on_gui.h"
#include "support/pose_lines.h"
#include "support/program_folder.h"
#include "support/pty_pair.h"
#include "support/shown_window.h"
#include "support/wait_until.h"

namespace marlu {
namespace {

using testing::OnGui;

using testing::kReply;

// The sample DEF.INI with trims and reversed channels, so the recorded file's logical positions
// differ from the servo positions on the line.
std::string TrimmedDefIni() {
  std::string ini = testing::SampleDefIni();
  auto set = [&](const char* from, const char* to) {
    std::size_t at = ini.find(from);
    if (at != std::string::npos) ini.replace(at, std::string(from).size(), to);
  };
  set("0,A,80,0", "0,A,80,5");
  set("0,B,80,0", "1,B,80,2");
  set("0,C,80,0", "1,C,80,-3");
  set("0,D,80,0", "0,D,80,-3");
  return ini;
}

// A reply with its letters in upper case: the same positions, whether moving or standing.
std::string AsStanding(std::string reply) {
  for (std::size_t i = 0; i + 2 < reply.size() && i < 72; i += 3) {
    reply[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(reply[i])));
  }
  return reply;
}

std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    rows.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return rows;
}

class RecordingTest : public ::testing::Test {
 protected:
  testing::StartedWindow w{TrimmedDefIni()};
  Form1& f = *w.form;

  void SetUp() override { ASSERT_TRUE(w.loaded); }

  // The save dialog, answered by the user once it is up: `answer` sees it and returns the file
  // to save to, or an empty text to cancel.
  void WhenSaveDialog(std::function<QString(QFileDialog*)> answer) {
    dialogSeen = false;
    auto timer = std::make_unique<QTimer>();
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [this, t, answer] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      t->stop();
      dialogSeen = true;
      QString path = answer(dialog);
      if (path.isEmpty()) {
        dialog->reject();
        return;
      }
      // The user confirms replacing a file that is there.
      dialog->setOption(QFileDialog::DontConfirmOverwrite);
      dialog->selectFile(path);
      static_cast<QDialog*>(dialog)->accept();  // the dialog's own accept, as its button does
    });
    t->start(5);
    dialogTimer_ = std::move(timer);
  }

  // 記録終了 and the user's answer in its dialog, which does not hold up the event loop: the
  // entry returns with the dialog up, and the answer is carried out from the loop.
  void StopThroughDialog() {
    f.RecStop->trigger();
    if (!QTest::qWaitFor([this] { return dialogSeen; }, 10000)) return;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

  // 記録終了, saving to `name` in the program's folder.
  void StopAndSave(const std::string& name) {
    WhenSaveDialog([&](QFileDialog*) { return QString::fromStdString(w.folder.File(name)); });
    StopThroughDialog();
    EXPECT_TRUE(dialogSeen);
  }

  std::string Send(std::string line) {
    f.Motion(line, 1);
    return f.Motions().StatusReply();
  }

  std::vector<QMessageBox*> Notices() {
    std::vector<QMessageBox*> boxes;
    for (QMessageBox* b : f.findChildren<QMessageBox*>()) {
      if (b->isVisible()) boxes.push_back(b);
    }
    return boxes;
  }

  bool dialogSeen = false;

 private:
  std::unique_ptr<QTimer> dialogTimer_;
};

TEST_F(RecordingTest, MenuShowsTheEntryThatApplies) {
  ASSERT_NE(f.RecStart, nullptr);
  ASSERT_NE(f.RecStop, nullptr);
  EXPECT_EQ(f.RecStart->text(), QString::fromUtf8("記録開始"));
  EXPECT_EQ(f.RecStop->text(), QString::fromUtf8("記録終了"));
  const QList<QAction*> entries = f.DrawingMenu->actions();
  const qsizetype monitor = entries.indexOf(f.MonitorAct);
  ASSERT_GE(monitor, 0);
  EXPECT_EQ(entries.indexOf(f.RecStart), monitor + 1) << "beside the monitor's entry";
  EXPECT_EQ(entries.indexOf(f.RecStop), monitor + 2);
  EXPECT_FALSE(f.DrawingMenu->isEmpty()) << "so the menu pops up on the drawing area";
  EXPECT_TRUE(f.RecStart->isVisible());
  EXPECT_FALSE(f.RecStop->isVisible());
  EXPECT_EQ(f.Recorder().RowCount(), 0u) << "the start-up line is not recorded";

  f.RecStart->trigger();
  EXPECT_FALSE(f.RecStart->isVisible());
  EXPECT_TRUE(f.RecStop->isVisible());

  // Nothing recorded: said so, no dialog, and the recording is over.
  f.RecStop->trigger();
  ASSERT_EQ(w.toolkit.messages.size(), 1u);
  EXPECT_EQ(w.toolkit.messages[0], "記録された動作がありません。");
  EXPECT_TRUE(f.RecStart->isVisible());
  EXPECT_FALSE(f.RecStop->isVisible());
}

TEST_F(RecordingTest, OnlyAcceptedPoseLinesAreRecorded) {
  f.RecStart->trigger();
  std::string query = "@01";
  f.Motion(query, 0);  // a status query
  std::string first = testing::UniformPoseLine("08", 0x40);
  f.Motion(first, 0);
  std::string refused = testing::UniformPoseLine("01", 0x50);
  f.Motion(refused, 0);  // the robot is moving: lost, and not recorded either
  std::string wait;
  f.Motion(wait, 1);
  Send(testing::UniformPoseLine("02", 0x60));
  ASSERT_EQ(f.Recorder().RowCount(), 2u);
  // Logical positions: channel 1 has trim 5, 2 and 3 are reversed with trims 2 and -3, channel 4
  // has trim -3.
  EXPECT_EQ(Rows(f.Recorder().FileText())[0].substr(0, 18), "@08A3BBC1CBCD43E40");
}

TEST_F(RecordingTest, LinkLinesPlayBackThroughTheSameReplies) {
  testing::PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  ASSERT_TRUE(pty.LinkAs(w.folder.Path(), 3));
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

  std::string ramp = "@0a";
  for (int n = 1; n <= kChannels; ++n) {
    ramp.push_back(ChannelLetter(n));
    AppendHex2(ramp, 10 * n, true);
  }
  const std::vector<std::string> lines = {
      testing::UniformPoseLine("10", 0x90),
      ramp,               // lower-case time digits
      "@00A03B03C03DFE",  // 1 ms; targets beyond the trims' reach; rest to 0
      testing::UniformPoseLine(" 6", 0xC8),
      testing::UniformPoseLine("03", 0x02) + "trailing text",
  };
  std::vector<std::string> ends;  // the standing reply after each line
  std::string refusedReply;
  f.RecStart->trigger();
  testing::ServeLink(f, [&] {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      testing::Ask(pty, lines[i] + "\r\n");
      // Sent at once, while the first line's 256 ms motion runs: refused, so not recorded.
      if (i == 0) refusedReply = testing::Ask(pty, testing::UniformPoseLine("20", 0x11) + "\r\n");
      ends.push_back(testing::WaitStanding(pty));
    }
  });
  ASSERT_EQ(ends.size(), lines.size()) << "the link did not open";
  ASSERT_EQ(refusedReply.substr(0, 1), "a");
  ASSERT_EQ(f.Recorder().RowCount(), lines.size());

  // 記録終了 asks where to save, starting at 記録1.txt in the program's folder.
  QString proposed, proposedIn;
  WhenSaveDialog([&](QFileDialog* d) {
    proposed = d->selectedFiles().value(0);
    proposedIn = d->directory().absolutePath();
    return QString::fromStdString(w.folder.File("gait.txt"));
  });
  StopThroughDialog();
  ASSERT_TRUE(dialogSeen);
  EXPECT_EQ(QFileInfo(proposed).fileName(), QString::fromUtf8("記録1.txt"));
  EXPECT_EQ(QFileInfo(proposedIn).canonicalFilePath(),
            QFileInfo(QString::fromStdString(w.folder.Path())).canonicalFilePath());
  EXPECT_TRUE(f.RecStart->isVisible());
  EXPECT_FALSE(f.RecStop->isVisible());
  const std::string file = w.folder.Read("gait.txt");
  std::vector<std::string> rows = Rows(file);
  ASSERT_EQ(rows.size(), lines.size());
  // Logical positions in the file (trims and reversed channels undone); a target beyond a trim's
  // reach is written so that it plays back to the same target.
  EXPECT_EQ(rows[0].substr(0, 18), "@10A8BB71C6CD93E90");
  EXPECT_EQ(rows[1].substr(0, 3), "@0A");
  EXPECT_EQ(rows[2].substr(0, 21), "@00AFEBFECF9D01E00F00");
  EXPECT_EQ(rows[0].substr(75), ",+01!00");
  EXPECT_EQ(rows.back().substr(75), ",+00!00");

  // Played from a motion button, starting elsewhere: the robot stands as it stood after each
  // line, and every row takes its line's motion time.
  Send(testing::UniformPoseLine("01", 0x33));
  std::vector<std::string> rowEnds;
  std::vector<std::int32_t> times;
  const int watch = f.Motions().AddAcceptedListener([&](const std::string& line) {
    rowEnds.push_back(AsStanding(f.Motions().StatusReply()));  // where the previous row ended
    times.push_back(MotionTimeMsOf(line));
  });
  f.Player().RunBtn_OLEDragDrop(0, {w.folder.File("gait.txt")});
  QTest::mouseClick(f.RunBtn[0], Qt::LeftButton);
  f.Motions().RemoveAcceptedListener(watch);
  rowEnds.push_back(f.Motions().StatusReply());
  ASSERT_EQ(rowEnds.size(), lines.size() + 1);
  for (std::size_t r = 0; r < lines.size(); ++r) {
    EXPECT_EQ(rowEnds[r + 1], ends[r]) << "row " << r;
    EXPECT_EQ(times[r], MotionTimeMsOf(lines[r])) << "row " << r;
  }
}

TEST_F(RecordingTest, FullFileStopsTheRecordingAndSaysSo) {
  f.RecStart->trigger();
  for (int i = 0; i < kMotionRows + 1; ++i) Send(testing::UniformPoseLine("00", i & 0xFF));
  EXPECT_EQ(f.Recorder().RowCount(), static_cast<std::size_t>(kMotionRows));
  QCoreApplication::processEvents();
  std::vector<QMessageBox*> notices = Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]->text().toStdString(),
            "記録が256行に達したので、記録を止めました。「記録終了」で保存してください。");
  EXPECT_EQ(notices[0]->windowTitle(), QString("Sim-Marlu"));
  EXPECT_FALSE(notices[0]->isModal()) << "the link goes on while it is up";
  EXPECT_TRUE(f.RecStop->isVisible()) << "to save the held rows";
  EXPECT_TRUE(w.toolkit.messages.empty());

  StopAndSave("full.txt");
  std::vector<std::string> rows = Rows(w.folder.Read("full.txt"));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kMotionRows));
  // Row 0 is the first line; channel 5 has no trim and holds the line's value itself.
  EXPECT_EQ(rows[0].substr(0, 6), "@00AFB");
  EXPECT_EQ(rows[0].substr(15, 3), "E00");
  EXPECT_EQ(rows[0].substr(75), ",+01!00");
  // Row 255 is the 256th line; the 257th is not there.
  EXPECT_EQ(rows[255].substr(15, 3), "EFF");
  EXPECT_EQ(rows[255].substr(75), ",+00!00");
  MotionTable table = ReadMotionTable(w.folder.Read("full.txt"));
  EXPECT_FALSE(table[255].pose.empty());
}

TEST_F(RecordingTest, CancelKeepsTheRowsForLater) {
  f.RecStart->trigger();
  Send(testing::UniformPoseLine("01", 0x44));
  WhenSaveDialog([](QFileDialog*) { return QString(); });
  StopThroughDialog();
  ASSERT_TRUE(dialogSeen);
  EXPECT_TRUE(f.RecStop->isVisible());
  EXPECT_EQ(f.Recorder().RowCount(), 1u);
  Send(testing::UniformPoseLine("01", 0x45));
  EXPECT_EQ(f.Recorder().RowCount(), 1u) << "記録終了 ended the recording";

  StopAndSave("later.txt");
  EXPECT_EQ(Rows(w.folder.Read("later.txt")).size(), 1u);
  EXPECT_FALSE(f.RecStop->isVisible());
}

TEST_F(RecordingTest, FailedSaveSaysSoAndKeepsTheRowsAndTheOlderFile) {
  // Root ignores permission bits: the folder is made immutable instead.
  QString dir = QString::fromStdString(w.folder.Path()) + "/locked";
  ASSERT_TRUE(QDir().mkpath(dir));
  const std::string old = "@30A01,+00!00\r\n";
  w.folder.Write("locked/rec.txt", old);
  {
    testing::ImmutableFolder locked(dir);
    if (!locked.Ok()) GTEST_SKIP() << "no chattr here";

    f.RecStart->trigger();
    Send(testing::UniformPoseLine("01", 0x44));
    StopAndSave("locked/rec.txt");
  }
  ASSERT_EQ(w.toolkit.messages.size(), 1u);
  EXPECT_EQ(w.toolkit.messages[0], "ファイルが保存できませんでした。");
  EXPECT_EQ(w.folder.Read("locked/rec.txt"), old);
  EXPECT_EQ(f.Recorder().RowCount(), 1u);
  EXPECT_TRUE(f.RecStop->isVisible()) << "to try again";
}

TEST_F(RecordingTest, ASaveOnAFullDiskSaysSoAndTheRowsCanBeSavedOnceThereIsRoom) {
  const std::string old = "@30A01,+00!00\r\n";
  w.folder.Write("rec.txt", old);
  const QtTextFiles real(w.folder.Path());
  testing::FailingWrites full(real, ENOSPC);
  f.RouteWrites(&full);
  f.RecStart->trigger();
  Send(testing::UniformPoseLine("01", 0x44));
  StopAndSave("rec.txt");
  f.RouteWrites(nullptr);
  EXPECT_EQ(full.writes, 1);
  EXPECT_EQ(full.lastPath, w.folder.File("rec.txt"));
  ASSERT_EQ(w.toolkit.messages.size(), 1u);
  EXPECT_EQ(w.toolkit.messages[0], "ファイルが保存できませんでした。");
  EXPECT_EQ(w.folder.Read("rec.txt"), old);
  EXPECT_EQ(f.Recorder().RowCount(), 1u);
  ASSERT_TRUE(f.RecStop->isVisible()) << "to try again";

  StopAndSave("rec.txt");
  std::vector<std::string> rows = Rows(w.folder.Read("rec.txt"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].substr(15, 3), "E44");
  EXPECT_FALSE(f.RecStop->isVisible());
  EXPECT_EQ(w.toolkit.messages.size(), 1u);
}

TEST_F(RecordingTest, RecordFileIsWrittenOnceAtTheEnd) {
  f.RecordToFile(w.folder.File("cli.txt"));
  EXPECT_TRUE(f.RecStop->isVisible());
  Send(testing::UniformPoseLine("02", 0x70));
  Send(testing::UniformPoseLine("03", 0x71));
  std::string error = "unset";
  EXPECT_TRUE(f.FinishRecordFile(&error));
  EXPECT_EQ(error, "");
  std::vector<std::string> rows = Rows(w.folder.Read("cli.txt"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, 3), "@02");
  EXPECT_EQ(rows[0].substr(15, 3), "E70");
  EXPECT_EQ(rows[1].substr(0, 3), "@03");
  EXPECT_EQ(rows[1].substr(75), ",+00!00");

  // Written once: neither a second call nor the window's close writes it again.
  w.folder.Write("cli.txt", "kept");
  EXPECT_TRUE(f.FinishRecordFile());
  f.close();
  EXPECT_EQ(w.folder.Read("cli.txt"), "kept");
}

TEST_F(RecordingTest, RecordFileIsWrittenWhenTheWindowCloses) {
  f.RecordToFile(w.folder.File("closed.txt"));
  Send(testing::UniformPoseLine("02", 0x70));
  f.close();
  EXPECT_EQ(Rows(w.folder.Read("closed.txt")).size(), 1u);
  EXPECT_TRUE(f.FinishRecordFile());
}

TEST_F(RecordingTest, RecordFileFailureIsReported) {
  const std::string path = w.folder.File("no-such-folder/rec.txt");
  f.RecordToFile(path);
  Send(testing::UniformPoseLine("02", 0x70));
  std::string error;
  EXPECT_FALSE(f.FinishRecordFile(&error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  std::string again;
  EXPECT_FALSE(f.FinishRecordFile(&again)) << "the first result stands";
  EXPECT_EQ(again, error);
  EXPECT_TRUE(w.toolkit.messages.empty()) << "reported by the caller, not in a box";
}

TEST_F(RecordingTest, TheSaveDialogLeavesTheLinkServed) {
  f.RecStart->trigger();
  Send(testing::UniformPoseLine("01", 0x44));
  // A modal loop would not return before the dialog is answered; this one does, dialog up.
  f.RecStop->trigger();
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  ASSERT_NE(dialog, nullptr) << "the entry returned with its dialog up";
  EXPECT_FALSE(f.RecStart->isVisible()) << "a new recording would take the rows being saved";
  // Lines are served meanwhile, and not recorded: 記録終了 ended the recording.
  EXPECT_TRUE(testing::IsStanding(Send(testing::UniformPoseLine("01", 0x45))));
  EXPECT_EQ(f.Recorder().RowCount(), 1u);
  // 記録終了 again brings the same dialog forward rather than a second one.
  f.RecStop->trigger();
  EXPECT_EQ(f.findChildren<QFileDialog*>().size(), 1);
  dialog->reject();
  QCoreApplication::processEvents();
  EXPECT_TRUE(f.RecStart->isVisible());
  EXPECT_TRUE(f.RecStop->isVisible()) << "cancelled: the rows are held";
}

// The window closes on a recording from the menu that was never saved.
class RecoveryTest : public RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    Keep(f, told);
  }
  // The per-user data folder in the program's folder, as the window is told.
  void Keep(Form1& form, std::vector<std::string>& said) {
    FilePlaces places = PortablePlaces(w.folder.Path());
    places.recoveryFolder = w.folder.File("data/sim-marlu");
    form.SetPlaces(places);
    form.onRecovered = [&said](const std::string& path, const std::string& error) {
      said.push_back(path.empty() ? "error: " + error : path);
    };
  }
  QStringList Kept() const {
    return QDir(QString::fromStdString(w.folder.File("data/sim-marlu")))
        .entryList(QDir::Files, QDir::Name);
  }
  std::vector<std::string> told;
};

TEST_F(RecoveryTest, ARunningRecordingIsKeptWhenTheWindowCloses) {
  f.RecStart->trigger();
  Send(testing::UniformPoseLine("02", 0x70));
  Send(testing::UniformPoseLine("03", 0x71));
  f.close();
  ASSERT_EQ(Kept().size(), 1);
  ASSERT_EQ(told.size(), 1u);
  const QString path = QString::fromStdString(w.folder.File("data/sim-marlu")) + '/' + Kept()[0];
  EXPECT_EQ(told[0], path.toStdString());
  EXPECT_TRUE(Kept()[0].startsWith(QString::fromUtf8("記録_未保存_"))) << told[0];
  std::vector<std::string> rows = Rows(w.folder.Read("data/sim-marlu/" + Kept()[0].toStdString()));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].substr(15, 3), "E71");
  EXPECT_FALSE(f.Recorder().Open());
}

TEST_F(RecoveryTest, HeldRowsAreKeptBesideAnOlderRecovery) {
  // Another window's recording is kept first, in the same second as likely as not.
  testing::StartedWindow other(TrimmedDefIni());
  ASSERT_TRUE(other.loaded);
  std::vector<std::string> otherTold;
  Keep(*other.form, otherTold);
  other.form->RecStart->trigger();
  std::string line = testing::UniformPoseLine("02", 0x72);
  other.form->Motion(line, 1);
  other.form->close();
  ASSERT_EQ(otherTold.size(), 1u);
  // Here the rows of a 記録終了 whose dialog is still up when the window closes.
  f.RecStart->trigger();
  Send(testing::UniformPoseLine("02", 0x70));
  f.RecStop->trigger();
  ASSERT_NE(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()), nullptr);
  f.close();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0], otherTold[0]);
  EXPECT_EQ(Kept().size(), 2) << "the second never replaces the first";
  QFile first(QString::fromStdString(otherTold[0]));
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  EXPECT_EQ(Rows(first.readAll().toStdString())[0].substr(15, 3), "E72");
}

TEST_F(RecoveryTest, AFolderThatCannotBeMadeIsReported) {
  w.folder.Write("data", "a file where the folder would go");
  f.RecStart->trigger();
  Send(testing::UniformPoseLine("02", 0x70));
  f.close();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("error: "), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("data/sim-marlu"), std::string::npos) << told[0];
}

TEST_F(RecoveryTest, NamesTakenByAnythingArePassedOverAndLinksAreNotFollowed) {
  // Another program's files and links hold the names of this second and the next few, as one
  // that ends at the same moment holds them: a dangling link counts as taken, and is not written
  // through to the file it names outside the folder.
  const QString folder = QString::fromStdString(w.folder.File("data/sim-marlu"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QDateTime now = QDateTime::currentDateTime();
  for (int s = 0; s < 5; ++s) {
    const QString stamp = now.addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString name = folder + QString::fromUtf8("/記録_未保存_") + stamp;
    ASSERT_TRUE(QFile::link(QString::fromStdString(w.folder.File("outside-" + std::to_string(s))),
                            name + QStringLiteral(".txt")));
    QFile taken(name + QStringLiteral("-2.txt"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("another program's");
  }
  f.RecStart->trigger();
  Send(testing::UniformPoseLine("02", 0x70));
  f.close();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(QString::fromStdString(told[0]).endsWith(QStringLiteral("-3.txt"))) << told[0];
  const QFileInfo kept(QString::fromStdString(told[0]));
  EXPECT_TRUE(kept.isFile() && !kept.isSymLink()) << told[0];
  for (int s = 0; s < 5; ++s) {
    EXPECT_FALSE(
        QFileInfo::exists(QString::fromStdString(w.folder.File("outside-" + std::to_string(s)))));
  }
  for (const QString& name : Kept()) {
    if (!name.endsWith(QStringLiteral("-2.txt"))) continue;
    EXPECT_EQ(w.folder.Read("data/sim-marlu/" + name.toStdString()), "another program's");
  }
}

enum class Unkept { NoRecording, NothingRecorded, Saved, CommandLineFile };

class NothingToKeep : public RecoveryTest, public ::testing::WithParamInterface<Unkept> {};

TEST_P(NothingToKeep, LeavesNoFileAndSaysNothing) {
  switch (GetParam()) {
    case Unkept::NoRecording:
      break;
    case Unkept::NothingRecorded:
      f.RecStart->trigger();
      break;
    case Unkept::Saved:
      f.RecStart->trigger();
      Send(testing::UniformPoseLine("02", 0x70));
      StopAndSave("saved.txt");
      break;
    case Unkept::CommandLineFile:
      f.RecordToFile(w.folder.File("cli.txt"));
      Send(testing::UniformPoseLine("02", 0x70));
      break;
  }
  f.close();
  EXPECT_TRUE(Kept().isEmpty());
  EXPECT_TRUE(told.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, NothingToKeep,
                         ::testing::Values(Unkept::NoRecording, Unkept::NothingRecorded,
                                           Unkept::Saved, Unkept::CommandLineFile));

}  // namespace
}  // namespace marlu
