// SPDX-License-Identifier: GPL-3.0-or-later
// The motion editor at work, through the real window offscreen: pastes that keep a motion's
// links sound, play held off while a controlling program holds the link (and 手動操作), unsaved
// edits kept when the program is told to end, the preview that follows the rows without moving
// the robot, the timeline, the status bar, and the commands that came with them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "motions/mirror.h"
#include "motions/motion_file.h"
#include "motions/player_walk.h"
#include "shell/editor/figure_preview.h"
#include "shell/editor/motion_editor.h"
#include "shell/editor/motion_plot.h"
#include "shell/editor/pose_library.h"
#include "support/chart_layout.h"
#include "support/on_gui.h"
#include "support/pose_lines.h"
#include "support/program_folder.h"
#include "support/pty_pair.h"
#include "support/shown_window.h"
#include "support/wait_until.h"

namespace marlu {
namespace {

using testing::UniformPoseLine;

// The wave: rows 01 and 02 loop (02 steps back to 01) until a stop takes 01's exit to 03.
std::string WaveFile() {
  // Each line comes from UniformPoseLine with a hex time, a value and a tail of signed step and
  // "!" stop row; row 00's time 0x30 is the 768 ms the timeline test names, and the values 0x80,
  // 0x60, 0xA0, 0x80 let a test tell the rows apart after a paste.
  return UniformPoseLine("30", 0x80, ",+01!00\r\n") + UniformPoseLine("20", 0x60, ",+01!03\r\n") +
         UniformPoseLine("20", 0xA0, ",-01!00\r\n") + UniformPoseLine("30", 0x80, ",+00!00\r\n");
}

// Three rows that each step on by one, with the last stepping +00; their values 0x40, 0x50 and
// 0x60 show which rows a paste overwrote and which stayed.
std::string ThreeRows() {
  return UniformPoseLine("10", 0x40, ",+01!00\r\n") + UniformPoseLine("10", 0x50, ",+01!00\r\n") +
         UniformPoseLine("10", 0x60, ",+00!00\r\n");
}

// The program started again on the same folders, its editor open: what a user meets after a run
// that ended with edits kept.
struct NextRun {
  // The toolkit is declared before the form, so it is built first, as the form's constructor needs
  // it; the form is loaded, then given the same places as the fixture, then opens its editor with
  // no file named.
  explicit NextRun(testing::StartedWindow& before) : form(toolkit, before.folder.Path()) {
    loaded = form.Form_Load();
    FilePlaces places = PortablePlaces(before.folder.Path());
    // The recovery folder has to be the one the fixture set, or the edits the last run kept would
    // not be found.
    places.recoveryFolder = before.folder.File("data/sim-marlu");
    form.SetPlaces(places);
    form.Editor_Open();
  }
  testing::RecordingToolkit toolkit;
  Form1 form;
  // Holds the result of Form_Load; the tests check it with ASSERT_TRUE.
  bool loaded = false;
};

// Each test starts with wave.txt open in the editor of a started window; three.txt lies next to it
// for tests that open a second file.
class MotionEditorWorkTest : public ::testing::Test {
 public:
  testing::StartedWindow w;
  // Bound when the fixture is built, after w, which is declared first.
  Form1& f = *w.form;
  MotionEditor* e = nullptr;
  // One entry for each onEditsKept report: the kept file's path, or "error: " and the message when
  // no path came.
  std::vector<std::string> kept;

  void SetUp() override {
    ASSERT_TRUE(w.loaded);
    // The per-user data folder in the program's folder.
    FilePlaces places = PortablePlaces(w.folder.Path());
    places.recoveryFolder = w.folder.File("data/sim-marlu");
    f.SetPlaces(places);
    // An empty path means keeping failed, so the error is recorded in its place and a test can
    // show it in its failure message.
    f.onEditsKept = [this](const std::string& path, const std::string& error) {
      kept.push_back(path.empty() ? "error: " + error : path);
    };
    w.folder.Write("wave.txt", WaveFile());
    w.folder.Write("three.txt", ThreeRows());
    f.Editor_Open(w.folder.File("wave.txt"));
    e = f.Editor();
    ASSERT_NE(e, nullptr);
    // Any offer to restore kept edits is answered Ignore, so the fixture's editor holds the file
    // as written; the processEvents call after it lets queued work such as that offer run before a
    // test begins.
    e->askRestore = [](const QString&) { return QMessageBox::Ignore; };
    QCoreApplication::processEvents();
  }

  QModelIndex Cell(int r, int c) const { return e->Model().index(r, c); }
  // The current index is set first and the rectangle r0..r1 by c0..c1 then replaces any selection
  // that setting it made, so exactly that rectangle is selected.
  void Select(int r0, int c0, int r1, int c1) {
    e->Table->setCurrentIndex(Cell(r0, c0));
    e->Table->selectionModel()->select(QItemSelection(Cell(r0, c0), Cell(r1, c1)),
                                       QItemSelectionModel::ClearAndSelect);
  }
  // How many rows the player plays from row 0 with `repeats`, stop pressed or not; 100 for a
  // loop that does not end.
  int Played(bool stopped) const {
    // Works on a copy of the document's table, so walking it cannot change the editor.
    const MotionTable table = e->Model().Doc().Table();
    // Starts at row 0 with two repeats; the callback counts each visit and returns false on the
    // 100th, so an endless loop ends with visits at 100.
    int row = 0, repeats = 2, visits = 0;
    bool stop = stopped;
    WalkPlayerPath(table, row, repeats, stop, [&](int) { return ++visits < 100; });
    return visits;
  }
};

// Rows 01-02 of the wave, copied through the stop column, are pasted over row 00 of three.txt: row
// 00 becomes 0x60 and row 01 becomes 0xA0, and row 02 keeps its own 0x60.
TEST_F(MotionEditorWorkTest, PasteIntoAnotherFileKeepsTheLoopsWayOut) {
  Select(1, 0, 2, MotionTableModel::kStopCol);
  // Copy through the table's Ctrl+C key; the next test uses the action itself.
  QTest::keyClick(e->Table, Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(e->OpenPath(w.folder.File("three.txt")));
  Select(0, 0, 0, 0);
  QTest::keyClick(e->Table, Qt::Key_V, Qt::ControlModifier);
  const MotionDocument& doc = e->Model().Doc();
  ASSERT_EQ(doc.RowCount(), 3);
  EXPECT_EQ(doc.Row(0).pos[0], 0x60);
  // Row 01's step of -1 reaches row 00, which came along in the paste, so it stays as it was.
  EXPECT_EQ(doc.StepOf(1), -1) << "the loop's own step names a row that came along";
  EXPECT_NE(doc.StopOf(0), 0) << "the loop lost its only way out";
  // In the wave the loop left by way of row 03, which did not come along; in three rows the way
  // out is row 02, just after the two pasted rows.
  EXPECT_EQ(doc.StopOf(0), 2) << "the way out is the row after the pasted rows";
  EXPECT_TRUE(e->StatusText().contains(QString::fromUtf8("行 00 の停止")))
      << e->StatusText().toStdString();
  // Both walks, with stop pressed and without, must end before the counting callback's cap of 100.
  EXPECT_LT(Played(true), 100);
  EXPECT_LT(Played(false), 100);
  // Saved and read by the player's reader, it plays as shown.
  ASSERT_TRUE(e->Save());
  EXPECT_EQ(ReadMotionTable(w.folder.Read("three.txt"))[0].stop, 2);
  // One step of the undo stack.
  e->UndoAct->trigger();
  EXPECT_EQ(e->Model().Doc().ToText(), ThreeRows());
}

TEST_F(MotionEditorWorkTest, PasteAsNewRowsInsertsAndKeepsLinksWithinTheFile) {
  // Rows 01-02 of the wave pasted as new rows after row 03 of the same file: their stop exit
  // still names row 03 there.
  Select(1, 0, 2, MotionTableModel::kStopCol);
  e->CopyAct->trigger();
  Select(3, 0, 3, 0);
  // Pasted after the selected row 03, so the two rows become rows 04 and 05 and the file grows
  // from four rows to six.
  e->PasteRowsAct->trigger();
  const MotionDocument& doc = e->Model().Doc();
  ASSERT_EQ(doc.RowCount(), 6);
  EXPECT_EQ(doc.Row(4).pos[0], 0x60);
  EXPECT_EQ(doc.Row(5).pos[0], 0xA0);
  // Row 03 exists in the same file, so the stop exit keeps naming it.
  EXPECT_EQ(doc.StopOf(4), 3);
  EXPECT_EQ(doc.StepOf(5), -1);
  // The paste is one command on the undo stack.
  EXPECT_EQ(e->Undo().index(), 1);
  e->UndoAct->trigger();
  EXPECT_EQ(e->Model().Doc().ToText(), WaveFile());
}

// With the link held, a played row is refused; with 手動操作 checked, the peer's lines are refused and
// the row plays; unchecked, the peer's line is taken again.
TEST_F(MotionEditorWorkTest, PlayIsHeldOffWhileTheLinkIsOpenUnlessTakenOverByHand) {
  testing::PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  // The editor's reads and clicks go through OnGui, and the peer writes and reads on the pty, all
  // inside ServeLink.
  ASSERT_TRUE(pty.LinkAs(w.folder.Path(), 3));
  const std::string row2 = UniformPoseLine("20", 0xA0);
  const std::string peerLine = UniformPoseLine("08", 0x30);
  std::string refusedStatus, lineWhileRefused, heldReply, poseAfterHeld, lineByHand, freeReply,
      poseAfterFree;
  bool labelShown = false;
  testing::ServeLink(f, [&] {
    testing::OnGui(&f, [&] {
      const std::string before = f.Motions().PoseLine;
      e->PlayRow(2);
      refusedStatus = e->StatusText().toStdString();
      // Keeps "unchanged" rather than the line, so a failure shows the line that was set.
      lineWhileRefused = f.Motions().PoseLine == before ? "unchanged" : f.Motions().PoseLine;
      // Checking 手動操作 takes the robot from the link; the label that says so must then be visible
      // in the editor.
      e->ManualAct->setChecked(true);
      labelShown = e->ManualLabel->isVisibleTo(e);
    });
    // The peer's line is refused as while the robot moves.
    pty.Write(peerLine + "\n");
    heldReply = pty.Read(testing::kReply, 5000);
    testing::OnGui(&f, [&] {
      poseAfterHeld = f.Motions().PoseLine;
      // The same row, played by hand, now sets the pose line.
      e->PlayRow(2);
      lineByHand = f.Motions().PoseLine;
    });
    // Each look waits for a round of the window's event loop, between two frames of the motion.
    EXPECT_TRUE(testing::WaitUntil(
        [&] { return !testing::OnGui(&f, [&] { return w.toolkit.RunTimerEnabled(); }); }, 10000))
        << "the row's motion ends";
    // 手動操作 off hands the robot back, so the next peer line must be taken.
    testing::OnGui(&f, [&] { e->ManualAct->setChecked(false); });
    pty.Write(peerLine + "\n");
    freeReply = pty.Read(testing::kReply, 5000);
    testing::OnGui(&f, [&] { poseAfterFree = f.Motions().PoseLine; });
  });
  EXPECT_NE(refusedStatus.find("通信中（"), std::string::npos) << refusedStatus;
  // Empty parentheses would mean the refusal names no link.
  EXPECT_EQ(refusedStatus.find("通信中（）"), std::string::npos) << "the link is not named";
  EXPECT_EQ(lineWhileRefused, "unchanged");
  EXPECT_TRUE(labelShown);
  EXPECT_TRUE(testing::IsMoving(heldReply)) << "refused as while busy: lower case " << heldReply;
  EXPECT_NE(poseAfterHeld.substr(0, peerLine.size()), peerLine) << "the held-off line was taken";
  // The pose line holds row 02's line padded with spaces to 75 characters, 75 minus the line's
  // length.
  EXPECT_EQ(lineByHand, row2 + std::string(75 - row2.size(), ' '));
  // This reply is also the busy one, since the taken line sets the robot moving.
  EXPECT_TRUE(testing::IsMoving(freeReply)) << freeReply;
  EXPECT_EQ(poseAfterFree, peerLine) << "with 手動操作 off the link's line is taken again";
}

TEST_F(MotionEditorWorkTest, ClosingTheEditorGivesTheRobotBackToTheLink) {
  e->show();
  e->ManualAct->setChecked(true);
  EXPECT_TRUE(f.ManualControl());
  // Closing is accepted and clears manual control, so the link has the robot again.
  EXPECT_TRUE(e->close());
  EXPECT_FALSE(f.ManualControl());
}

TEST_F(MotionEditorWorkTest, ASignalKeepsUnsavedEditsAndTheNextEditorOffersThem) {
  // One unsaved edit: row 01, column 3 set to 3C.
  ASSERT_TRUE(e->Model().setData(Cell(1, 3), "3C", Qt::EditRole));
  const std::string edited = e->Model().Doc().ToText();
  f.show();
  // The program is closed through CloseOnSignal, and the edit must be kept in a file of its own
  // while wave.txt stays untouched.
  CloseOnSignal(f);
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_EQ(kept[0].find("error"), std::string::npos) << kept[0];
  EXPECT_NE(kept[0].find("編集_未保存_"), std::string::npos) << kept[0];
  EXPECT_EQ(w.folder.Read("wave.txt"), WaveFile()) << "the file itself stays as it was";
  // The kept path is absolute; cutting the folder path and one separator off it gives the name
  // Read takes.
  EXPECT_EQ(w.folder.Read(kept[0].substr(w.folder.Path().size() + 1)), edited);

  // The next run, on the same folders.
  NextRun next(w);
  ASSERT_TRUE(next.loaded);
  MotionEditor& again = *next.form.Editor();
  QString offered;
  // The answer is set before events run, because the restore offer comes only when events are
  // processed; Yes takes the kept edits.
  again.askRestore = [&](const QString& text) {
    offered = text;
    return QMessageBox::Yes;
  };
  QCoreApplication::processEvents();
  ASSERT_FALSE(offered.isEmpty()) << "the kept edits were not offered";
  EXPECT_TRUE(offered.contains("wave.txt")) << offered.toStdString();
  EXPECT_EQ(again.Model().Doc().ToText(), edited);
  // Restored edits count as unsaved and belong to wave.txt, so saving writes there.
  EXPECT_TRUE(again.Modified());
  EXPECT_EQ(again.Path(), w.folder.File("wave.txt"));
  ASSERT_TRUE(again.Save());
  EXPECT_EQ(w.folder.Read("wave.txt"), edited);
  // Once the edits are saved in wave.txt, no kept file is left in the recovery folder.
  EXPECT_TRUE(QDir(QString::fromStdString(w.folder.File("data/sim-marlu")))
                  .entryList({QString::fromUtf8("編集_未保存_*")}, QDir::Files)
                  .isEmpty())
      << "saved where they belong, the kept edits go";
}

TEST_F(MotionEditorWorkTest, EditsKeptFromAShiftJisFileAreSavedInShiftJis) {
  // "; ポーズ１" as Japanese Windows writes it, after the rows.
  const std::string note = "; \x83\x7C\x81\x5B\x83\x59\x82\x50\r\n";
  w.folder.Write("sjis.txt", WaveFile() + note);
  // The fixture's editor now holds sjis.txt; e is still used after this call.
  f.Editor_Open(w.folder.File("sjis.txt"));
  ASSERT_TRUE(e->Model().setData(Cell(1, 3), "3C", Qt::EditRole));
  // ToBytes gives the bytes a save would write, and the trailing note must be among them as it was
  // read.
  const std::optional<std::string> edited = e->Model().Doc().ToBytes();
  ASSERT_TRUE(edited);
  ASSERT_TRUE(edited->ends_with(note));
  f.show();
  CloseOnSignal(f);
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_EQ(kept[0].find("error"), std::string::npos) << kept[0];
  // The kept file must hold those bytes exactly, not text in another encoding.
  EXPECT_EQ(w.folder.Read(kept[0].substr(w.folder.Path().size() + 1)), *edited)
      << "kept as it would be saved";

  NextRun next(w);
  ASSERT_TRUE(next.loaded);
  MotionEditor& again = *next.form.Editor();
  again.askRestore = [](const QString&) { return QMessageBox::Yes; };
  QCoreApplication::processEvents();
  ASSERT_EQ(again.Path(), w.folder.File("sjis.txt"));
  ASSERT_TRUE(again.Save());
  // The restored edits saved into sjis.txt give back the same bytes.
  EXPECT_EQ(w.folder.Read("sjis.txt"), *edited);
}

// With no edit made, a close keeps no file and onEditsKept is never called.
TEST_F(MotionEditorWorkTest, NothingUnsavedKeepsNothing) {
  CloseOnSignal(f);
  EXPECT_TRUE(kept.empty());
}

// The figure image, the status reply and the robot's positions are taken first; only the preview
// may change.
TEST_F(MotionEditorWorkTest, ATypedValueMovesThePreviewButNeitherTheFigureNorAReply) {
  f.show();
  e->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
  Select(1, 3, 1, 3);
  QCoreApplication::processEvents();
  const QImage figure = f.Surface().Image().copy();
  const std::string reply = f.Motions().StatusReply();
  const ChannelTable::Column robot = f.Robot().table.CurrentPos;
  // Column 3 of the selected row 01 shows in the preview's entry 3; the wave's row 01 holds 0x60.
  EXPECT_EQ(e->Preview->Drawn()[3], 0x60);
  const QImage before = e->Preview->Picture().copy();
  // Typing in the table opens a cell editor, and each key is previewed before Return: "2" shows
  // 0x02 and "20" shows 0x20, through ServoFromLogical for channel 3, masked to a byte.
  QTest::keyClicks(e->Table, "2");
  QWidget* cell = e->Table->indexWidget(e->Table->currentIndex());
  ASSERT_NE(cell, nullptr);
  // Shown as it is typed, before it is confirmed.
  EXPECT_EQ(e->Preview->Drawn()[3], f.Robot().table.ServoFromLogical(3, 0x02) & 0xFF);
  QTest::keyClicks(cell, "0");
  EXPECT_EQ(e->Preview->Drawn()[3], f.Robot().table.ServoFromLogical(3, 0x20) & 0xFF);
  QTest::keyClick(cell, Qt::Key_Backspace);
  // Backspace leaves "2", so Return confirms 0x02; column 3 is pos[2], the positions being counted
  // from zero.
  QTest::keyClick(cell, Qt::Key_Return);
  QCoreApplication::processEvents();
  ASSERT_EQ(e->Model().Doc().Row(1).pos[2], 0x02);
  EXPECT_EQ(e->Preview->Drawn()[3], f.Robot().table.ServoFromLogical(3, 0x02) & 0xFF);
  EXPECT_NE(e->Preview->Picture(), before) << "the preview did not move";
  // The robot, the reply and the figure must be as they were before the typing.
  EXPECT_EQ(f.Robot().table.CurrentPos, robot);
  EXPECT_EQ(f.Motions().StatusReply(), reply);
  EXPECT_EQ(f.Surface().Image(), figure);
}

TEST_F(MotionEditorWorkTest, DraggingARowsEndOnTheTimelineChangesItsTimeAsOneEdit) {
  e->show();
  e->resize(1100, 760);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
  // Column 1 of all four rows selected, then the chart must be laid out before any x position is
  // taken from it.
  Select(0, 1, 3, 1);
  e->Refresh();
  ASSERT_TRUE(testing::WaitChartLaidOut(e->Plot->chart()));
  const std::vector<EditRow> before = e->Model().Doc().Rows();
  const std::vector<PathStep> path = e->Plot->Path();
  ASSERT_GE(path.size(), 2u);
  ASSERT_EQ(path[0].row, 0);
  // Row 00 (0x30, 768 ms) dragged to end at about 1024 ms: 0x40.
  const int y = e->Plot->viewport()->height() / 2;
  const QPoint from(qRound(e->Plot->XAt(static_cast<double>(path[0].endMs))), y);
  const QPoint to(qRound(e->Plot->XAt(1024)), y);
  QTest::mousePress(e->Plot->viewport(), Qt::LeftButton, Qt::NoModifier, from);
  // The move carries the held left button, which the press and release alone do not give the view.
  QMouseEvent move(QEvent::MouseMove, to, e->Plot->viewport()->mapToGlobal(to), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(e->Plot->viewport(), &move);
  QTest::mouseRelease(e->Plot->viewport(), Qt::LeftButton, Qt::NoModifier, to);
  const std::vector<EditRow> after = e->Model().Doc().Rows();
  ASSERT_EQ(after.size(), before.size());
  // The rounding of pixel positions allows one unit either way.
  EXPECT_NEAR(after[0].time, 0x40, 1);
  for (std::size_t r = 1; r < after.size(); ++r) EXPECT_EQ(after[r], before[r]) << "row " << r;
  // The drag is a single command on the undo stack.
  EXPECT_EQ(e->Undo().index(), 1);
  e->UndoAct->trigger();
  EXPECT_EQ(e->Model().Doc().Rows(), before);
}

TEST_F(MotionEditorWorkTest, ScrubbingMovesThePreviewAlongThePath) {
  e->show();
  e->resize(1100, 760);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
  Select(0, 1, 0, 1);
  e->Refresh();
  // Halfway through row 01 (0x80 to 0x60 from 768 ms to 1280 ms): 0x70.
  const int y = e->Plot->viewport()->height() / 2;
  // A click at 1024 ms falls halfway through row 01, which runs from 768 to 1280 ms and goes from
  // 0x80 to 0x60, so the preview shows 0x70, within 2; the row under the click is selected.
  QTest::mouseClick(e->Plot->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(qRound(e->Plot->XAt(1024)), y));
  EXPECT_NEAR(e->Preview->Drawn()[1], 0x70, 2);
  EXPECT_EQ(e->SelectedRows(), std::vector<int>{1});
}

TEST_F(MotionEditorWorkTest, StepsShowTheirRowAndLinksToNoRowAreRedWithTheReason) {
  const auto text = [&](int r, int c) { return Cell(r, c).data().toString().toStdString(); };
  // Row 02's -01 steps back to row 01, and row 00's +01 on to row 01.
  EXPECT_EQ(text(2, MotionTableModel::kStepCol), "-01 → 01");
  EXPECT_EQ(text(0, MotionTableModel::kStepCol), "+01 → 01");
  // A step of +09 from row 00 and a stop of FF on row 03 name rows the four-row file does not
  // have, so the step shows × and both cells get a background and a tooltip.
  ASSERT_TRUE(e->Model().setData(Cell(0, MotionTableModel::kStepCol), "+09", Qt::EditRole));
  ASSERT_TRUE(e->Model().setData(Cell(3, MotionTableModel::kStopCol), "FF", Qt::EditRole));
  EXPECT_EQ(text(0, MotionTableModel::kStepCol), "+09 → ×");
  for (const auto& [r, c] :
       {std::pair{0, MotionTableModel::kStepCol}, std::pair{3, MotionTableModel::kStopCol}}) {
    EXPECT_TRUE(Cell(r, c).data(Qt::BackgroundRole).isValid()) << r;
    EXPECT_FALSE(Cell(r, c).data(Qt::ToolTipRole).toString().isEmpty()) << r;
  }
  // Row 01's stop names row 03, which exists, so that cell has no background.
  EXPECT_FALSE(Cell(1, MotionTableModel::kStopCol).data(Qt::BackgroundRole).isValid());
  EXPECT_TRUE(Cell(0, MotionTableModel::kStepCol)
                  .data(Qt::ToolTipRole)
                  .toString()
                  .contains(QString::fromUtf8("行 09")));
}

TEST_F(MotionEditorWorkTest, AFilePartlyReadSaysWhatWasLeftOutAndWhere) {
  // The comment line is the file's fourth line; the three rows after it are left out, and the
  // status gives both facts.
  w.folder.Write("parts.txt", ThreeRows() + "; second part\r\n" + ThreeRows());
  ASSERT_TRUE(e->OpenPath(w.folder.File("parts.txt")));
  EXPECT_TRUE(e->StatusText().contains(QString::fromUtf8("4 行目")))
      << e->StatusText().toStdString();
  EXPECT_TRUE(e->StatusText().contains(QString::fromUtf8("3 行は読み込まれず")));
  // The length is given so the zero byte and what follows it stay in the string; the file still
  // opens, and the status says it has no motion rows.
  w.folder.Write("noise.bin", std::string("\x13\x88\xfe\x00\x7f garbage", 14));
  ASSERT_TRUE(e->OpenPath(w.folder.File("noise.bin")));
  EXPECT_TRUE(e->StatusText().contains(QString::fromUtf8("モーション行がありません")));
}

TEST_F(MotionEditorWorkTest, StatusClearsWhenAnEditSucceedsAndWhenThePlaybackEnds) {
  // A refused value leaves a message in the status, and the next accepted edit clears it.
  EXPECT_FALSE(e->Model().setData(Cell(1, 1), "zz", Qt::EditRole));
  EXPECT_FALSE(e->StatusText().isEmpty());
  EXPECT_TRUE(e->Model().setData(Cell(1, 1), "21", Qt::EditRole));
  EXPECT_TRUE(e->StatusText().isEmpty()) << e->StatusText().toStdString();
  // While row 03 plays the status says so and its header shows a ▶ mark; once the run timer stops
  // and no row plays, the status is empty again.
  e->PlayRow(3);
  EXPECT_TRUE(e->StatusText().contains(QString::fromUtf8("再生中")));
  EXPECT_EQ(e->Model().PlayingRow(), 3);
  EXPECT_EQ(e->Model().headerData(3, Qt::Vertical, Qt::DisplayRole).toString(),
            QString::fromUtf8("▶03"));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return !w.toolkit.RunTimerEnabled() && e->PlayingRow() < 0; }, 10000));
  EXPECT_EQ(e->PlayingRow(), -1);
  EXPECT_TRUE(e->StatusText().isEmpty()) << e->StatusText().toStdString();
}

TEST_F(MotionEditorWorkTest, EveryCommandIsInTheMenusWithItsKey) {
  QList<QAction*> inMenus;
  // Only the first level of each menu on the menu bar is gathered; an action in a submenu would
  // not be found.
  for (QAction* menu : e->menuBar()->actions()) inMenus += menu->menu()->actions();
  for (QAction* a :
       {e->OpenAct,   e->SaveAct,        e->SaveAsAct,      e->UndoAct,      e->RedoAct,
        e->CopyAct,   e->PasteAct,       e->PasteRowsAct,   e->SelectRowAct, e->AddPoseAct,
        e->InsertAct, e->DuplicateAct,   e->DeleteAct,      e->UpAct,        e->DownAct,
        e->MirrorAct, e->LeftToRightAct, e->RightToLeftAct, e->PlayAct,      e->StopAct,
        e->ManualAct, e->Register1Act,   e->Register2Act}) {
    EXPECT_TRUE(inMenus.contains(a)) << a->text().toStdString();
    ASSERT_FALSE(a->shortcut().isEmpty()) << a->text().toStdString();
    // Each tooltip must show the action's shortcut as the platform writes it.
    EXPECT_TRUE(a->toolTip().contains(a->shortcut().toString(QKeySequence::NativeText)))
        << a->toolTip().toStdString();
  }
  EXPECT_EQ(e->SaveAsAct->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
}

TEST_F(MotionEditorWorkTest, ToolBarButtonsStayInPlaceAsTheUndoStackChanges) {
  e->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
  auto* bar = e->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  // The Play button's place is taken before two commands change the undo stack and its tooltip.
  const QRect play = bar->widgetForAction(e->PlayAct)->geometry();
  ASSERT_TRUE(e->Model().setData(Cell(1, 1), "21", Qt::EditRole));
  Select(1, 0, 2, 0);
  e->DuplicateAct->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->widgetForAction(e->PlayAct)->geometry(), play);
  // The undo tooltip names the last command, the duplicate.
  EXPECT_TRUE(e->UndoAct->toolTip().contains(QString::fromUtf8("複製")));
}

TEST_F(MotionEditorWorkTest, ShiftSpaceSelectsTheWholeRow) {
  e->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
  e->Table->setFocus();
  Select(2, 4, 2, 4);
  // Shift+Space must select the row's kColumns cells without opening a cell editor.
  QTest::keyClick(e->Table, Qt::Key_Space, Qt::ShiftModifier);
  EXPECT_EQ(e->Table->indexWidget(e->Table->currentIndex()), nullptr) << "it began a cell edit";
  EXPECT_EQ(e->Table->selectionModel()->selectedIndexes().size(), MotionTableModel::kColumns);
}

TEST_F(MotionEditorWorkTest, RegistersTheSavedFileOnAMotionButton) {
  // With nothing unsaved, the file is registered on the first motion button as it is.
  e->Register1Act->trigger();
  EXPECT_EQ(f.Player().MotionFile()[0], w.folder.File("wave.txt"));
  // Unsaved changes are saved first, so the button plays what the rows show.
  ASSERT_TRUE(e->Model().setData(Cell(0, 1), "44", Qt::EditRole));
  // The edit to row 00 is saved before the second button is registered, so the editor is no longer
  // modified and the file holds 44.
  e->Register2Act->trigger();
  EXPECT_FALSE(e->Modified());
  EXPECT_EQ(f.Player().MotionFile()[1], w.folder.File("wave.txt"));
  EXPECT_EQ(ReadMotionTable(w.folder.Read("wave.txt"))[0].pose.substr(3, 3), "A44");
}

TEST_F(MotionEditorWorkTest, SideCopyMakesTheRowsSymmetricAndUndoes) {
  // Channel column +1 of row 01 set to 20 makes the row differ from its mirror image.
  ASSERT_TRUE(
      e->Model().setData(Cell(1, MotionTableModel::kFirstChannelCol + 1), "20", Qt::EditRole));
  const std::string before = e->Model().Doc().ToText();
  Select(1, 0, 1, 0);
  e->LeftToRightAct->trigger();
  EditRow row = e->Model().Doc().Row(1);
  EXPECT_EQ(row.pos[1], 0x20) << "the left side stays";
  std::array<std::uint8_t, kChannels> mirrored = row.pos;
  // Mirroring a copy of the row must give the row back for the first 20 channels, which a
  // symmetric row does.
  MirrorPose(f.Robot().table, mirrored);
  for (int n = 0; n < 20; ++n) EXPECT_EQ(mirrored[n], row.pos[n]) << "channel " << n + 1;
  e->UndoAct->trigger();
  // One undo removes the side copy but keeps the earlier channel edit.
  EXPECT_EQ(e->Model().Doc().ToText(), before);
}

TEST_F(MotionEditorWorkTest, PoseLibraryKeepsNamedPosesAndInsertsThemAsRows) {
  // Row 02 stored under a name; the same name a second time and a name with a slash are both
  // refused, leaving one name in the library.
  EXPECT_TRUE(e->StorePose(2, QString::fromUtf8("手を上げる")));
  EXPECT_FALSE(e->StorePose(1, QString::fromUtf8("手を上げる"))) << "a name is taken once";
  EXPECT_FALSE(e->StorePose(1, QStringLiteral("a/b")));
  EXPECT_EQ(e->Library->Names(), QStringList{QString::fromUtf8("手を上げる")});
  // A pose file: it plays on its own.
  const MotionTable stored =
      ReadMotionTable(w.folder.Read("data/sim-marlu/ポーズ集/手を上げる.txt"));
  // The stored pose's step is 0.
  EXPECT_EQ(stored[0].step, 0);
  Select(0, 0, 0, 0);
  // Inserted after the selected row 00, the pose becomes row 01 and the old row 02 moves to row
  // 03, so rows 01 and 03 hold the same positions; the new row steps on by one.
  ASSERT_TRUE(e->InsertPose(QString::fromUtf8("手を上げる")));
  ASSERT_EQ(e->Model().rowCount(), 5);
  EXPECT_EQ(e->Model().Doc().Row(1).pos, e->Model().Doc().Row(3).pos);
  EXPECT_EQ(e->Model().Doc().StepOf(1), 1);
}

TEST_F(MotionEditorWorkTest, ThePlayheadFollowsEveryPassOfALoop) {
  // Rows 01 and 02 loop (02 steps back to 01); the loop run out, 01's stop exit goes to 03.
  w.folder.Write("loop.txt", UniformPoseLine("10", 0x60, ",+01!00\r\n") +
                                 UniformPoseLine("10", 0x70, ",+01!03\r\n") +
                                 UniformPoseLine("10", 0x90, ",-01!00\r\n") +
                                 UniformPoseLine("10", 0x80, ",+00!00\r\n"));
  ASSERT_TRUE(e->OpenPath(w.folder.File("loop.txt")));
  e->Refresh();
  const std::vector<PathStep> path = e->Plot->Path();
  std::vector<int> rows;
  for (const PathStep& s : path) rows.push_back(s.row);
  // Rows 01 and 02 loop once back to 01 before 01's stop exit leads to 03, giving the five steps
  // 0, 1, 2, 1, 3.
  ASSERT_EQ(rows, (std::vector<int>{0, 1, 2, 1, 3}));
  e->SelectRows(0, 1);
  // Looked at between the playback's frames: per pass (the player's count of rows begun), where
  // the playhead stood last while the editor showed that pass's row.
  const std::uint64_t before = f.Player().RowsBegun();
  std::vector<double> lastSeen(path.size(), -1);
  QTimer watch;
  // The zero-interval timer fires on each round of the event loop while Play_Click runs; a pass
  // counts from 1 by the player's rows begun, and a reading is kept only while the editor shows
  // the row the player plays.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const int row = f.Player().PlayingRow();
    const std::uint64_t pass = f.Player().RowsBegun() - before;
    if (row < 0 || pass < 1 || pass > path.size() || e->PlayingRow() != row) return;
    lastSeen[pass - 1] = e->Plot->PlayheadMs();
  });
  watch.start(0);
  e->Play_Click();
  watch.stop();
  // Play_Click has returned after the playback, so every step of the path has begun exactly once.
  ASSERT_EQ(f.Player().RowsBegun() - before, path.size());
  for (std::size_t k = 0; k < path.size(); ++k) {
    SCOPED_TRACE("pass " + std::to_string(k + 1) + ", row " + std::to_string(path[k].row));
    // The last playhead seen in each pass must lie within that step's start and end on the path.
    EXPECT_GE(lastSeen[k], static_cast<double>(path[k].startMs));
    EXPECT_LE(lastSeen[k], static_cast<double>(path[k].endMs));
  }
  EXPECT_LT(e->Plot->PlayheadMs(), 0) << "gone once the playback has ended";
}

TEST_F(MotionEditorWorkTest, TheChannelScrollBarFollowsThePositionWithoutMovingAnything) {
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  // setCurrentIndex alone does not emit activated, so the signal is sent by hand, as a user's
  // choice would send it.
  f.Combo1->setCurrentIndex(4);
  emit f.Combo1->activated(4);
  const int was = f.HScroll1->value();
  std::string line = UniformPoseLine("04", 0x40);
  f.Motion(line, 1);
  QCoreApplication::processEvents();
  const QImage figure = f.Surface().Image().copy();
  const std::string reply = f.Motions().StatusReply();
  // The scroll bar must reach the robot's position for index 5 after the motion, by following it
  // and without setting it.
  const int want = f.Robot().table.CurrentPos[5];
  ASSERT_NE(was, want);
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.HScroll1->value() == want; }, 5000));
  EXPECT_EQ(f.HScroll1->value(), want);
  EXPECT_EQ(f.Robot().table.CurrentPos[5], want);
  EXPECT_EQ(f.Motions().StatusReply(), reply);
  EXPECT_EQ(f.Surface().Image(), figure);
  // The tooltip shows the value as two upper-case hex digits, 64 as "40".
  EXPECT_TRUE(f.HScroll1->toolTip().contains(QString::asprintf("%02X", want)));
}

TEST(MotionPlotColourTest, TwentyFourChannelsTwentyFourColoursThatCanBeToldApart) {
  // Each pair of channels, a before b, 276 pairs for 24 channels, must lie more than 40 apart in
  // RGB space.
  for (int a = 1; a <= kChannels; ++a) {
    for (int b = a + 1; b <= kChannels; ++b) {
      const QColor x = MotionPlot::ChannelColor(a);
      const QColor y = MotionPlot::ChannelColor(b);
      const double distance =
          std::hypot(x.red() - y.red(), x.green() - y.green(), x.blue() - y.blue());
      EXPECT_GT(distance, 40) << ChannelLetter(a) << " and " << ChannelLetter(b) << " look alike";
    }
  }
}

TEST_F(MotionEditorWorkTest, TheWheelZoomsTheTimelineAroundThePointerAndShiftScrolls) {
  e->show();
  e->resize(1100, 760);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
  Select(0, 1, 3, 1);
  e->Refresh();
  EXPECT_EQ(e->Plot->ViewStart(), 0);
  const double end = e->Plot->ViewEnd();
  // The pointer stands at 2048 ms, where each wheel event is sent.
  const QPoint at(qRound(e->Plot->XAt(2048)), e->Plot->viewport()->height() / 2);
  const auto wheel = [&](int dy, Qt::KeyboardModifiers mods) {
    QWheelEvent event(at, e->Plot->viewport()->mapToGlobal(at), {}, {0, dy}, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(e->Plot->viewport(), &event);
  };
  // Four notches forward zoom in to less than half of the full span, with 2048 ms still under the
  // pointer within a fiftieth of the span.
  for (int i = 0; i < 4; ++i) wheel(120, Qt::NoModifier);
  const double span = e->Plot->ViewEnd() - e->Plot->ViewStart();
  EXPECT_LT(span, end / 2);
  // The time under the pointer stays under it.
  EXPECT_NEAR(e->Plot->TimeAt(at), 2048, span / 50);
  const double start = e->Plot->ViewStart();
  // With Shift, a notch forward moves the view earlier and keeps its span.
  wheel(120, Qt::ShiftModifier);
  EXPECT_LT(e->Plot->ViewStart(), start);
  EXPECT_NEAR(e->Plot->ViewEnd() - e->Plot->ViewStart(), span, 1e-6) << "scrolling zoomed";
  // Twenty notches back zoom out and stop at the full view, 0 to the first end.
  for (int i = 0; i < 20; ++i) wheel(-120, Qt::NoModifier);
  EXPECT_EQ(e->Plot->ViewStart(), 0);
  EXPECT_EQ(e->Plot->ViewEnd(), end);
}

}  // namespace
}  // namespace marlu
