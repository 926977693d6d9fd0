// SPDX-License-Identifier: GPL-3.0-or-later
// The motion editor through the real window offscreen: the model under Qt's model tester, undo
// and redo of every kind of edit, refused values, trying rows while the robot is busy, files
// (open, save, failed save, unsaved changes) and the plot's click.
#include "shell/editor/motion_editor.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "motions/motion_file.h"
#include "shell/editor/motion_plot.h"
#include "support/case_names.h"
#include "support/chart_layout.h"
#include "support/drop_files.h"
#include "support/failing_writes.h"
#include "support/folder_faults.h"
#include "support/pose_lines.h"
#include "support/program_folder.h"

namespace marlu {
namespace {

using testing::UniformPoseLine;

// Rows: 0 step 1; 1 step 1 stop 5; 2 step 1; 3 step -2; 4 step 1; 5 step 0; row r at 0x80 + r.
std::string LoopFile() {
  // Each tail sets the step and stop target of its row, as the comment above lists; row 3 steps
  // back two, to row 1, and row 5's zero step ends the motion.
  const char* tails[] = {",+01!00", ",+01!05", ",+01!00", ",-02!00", ",+01!00", ",+00!00"};
  std::string text;
  // The file uses CRLF line ends. The saving tests compare the saved bytes with this text, so a
  // canonical file must come back unchanged.
  for (int r = 0; r < 6; ++r) text += UniformPoseLine("10", 0x80 + r, tails[r]) + "\r\n";
  return text;
}

// The fixture gives every case a started window whose editor has loop.txt open, so each edit
// starts from the same six rows.
class MotionEditorTest : public ::testing::Test {
 public:
  // The edits of the cases below reach these.
  testing::StartedWindow w;
  // Refers into the window's form. The fixture's lifetime bounds it, so w must be declared before
  // it.
  Form1& f = *w.form;
  // Stays null until SetUp opens the file, and it is reassigned whenever a case opens another file
  // through the form.
  MotionEditor* e = nullptr;

  // A failed ASSERT here ends SetUp early, and gtest then skips the test body, so no case runs
  // against a null editor.
  void SetUp() override {
    ASSERT_TRUE(w.loaded);
    w.folder.Write("loop.txt", LoopFile());
    // Opening goes through the form, and the editor is fetched afterwards, so e is the editor the
    // form itself owns.
    f.Editor_Open(w.folder.File("loop.txt"));
    e = f.Editor();
    ASSERT_NE(e, nullptr);
    // Six rows, one for each line of LoopFile. A different count means the file was not parsed as
    // the cases expect.
    ASSERT_EQ(e->Model().rowCount(), 6);
  }

  // Returns a copy of the document's rows, so a snapshot taken before an edit stays fixed while
  // the edit changes the model.
  std::vector<EditRow> Rows() const { return e->Model().Doc().Rows(); }
  QModelIndex Cell(int r, int c) const { return e->Model().index(r, c); }
  // Sets the current index first and then replaces the whole selection with the rectangle. Typing
  // and key commands act on the current cell, while row commands act on the selection.
  void Select(int r0, int c0, int r1, int c1) {
    e->Table->setCurrentIndex(Cell(r0, c0));
    e->Table->selectionModel()->select(QItemSelection(Cell(r0, c0), Cell(r1, c1)),
                                       QItemSelectionModel::ClearAndSelect);
  }
};

// In Fatal mode the tester stops the test at the first signal or index that breaks Qt's model
// rules, during every edit below.
TEST_F(MotionEditorTest, ModelPassesQtsModelTesterThroughEveryKindOfEdit) {
  QAbstractItemModelTester tester(&e->Model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  Select(1, 1, 2, 3);
  // The selection is rows 1 to 2 by columns 1 to 3, six cells in all, filled in one call.
  EXPECT_TRUE(e->Model().SetCells(e->Table->selectionModel()->selectedIndexes(), "40"));
  e->Insert_Click();
  e->Duplicate_Click();
  // Moves the selected rows up by one.
  e->Move_Click(-1);
  e->Mirror_Click();
  e->Delete_Click();
  // Two undos and a redo exercise both directions of the undo stack through the model's signals.
  e->Undo().undo();
  e->Undo().undo();
  e->Undo().redo();
  // Reopening replaces all the rows, so the tester also checks the model's reset.
  f.Editor_Open(w.folder.File("loop.txt"));
  EXPECT_GT(e->Model().rowCount(), 0);
}

// Pairs a readable name with the edit it makes on the fixture.
struct EditCase {
  const char* name;
  std::function<void(MotionEditorTest&)> edit;
};

// Gives gtest the case's name for messages, so a failure names the edit and not its bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class MotionEditorUndoTest : public MotionEditorTest,
                             public ::testing::WithParamInterface<EditCase> {};

// Each case makes one edit, undoes every step it pushed and checks that the rows, the text and the
// modified flags are back, then redoes all steps and checks the edited rows.
TEST_P(MotionEditorUndoTest, UndoAndRedoRestoreTheRowsExactly) {
  const std::vector<EditRow> before = Rows();
  // The text is compared as well as the rows, so any difference in serialisation that the rows
  // alone would not show is also caught.
  const std::string beforeText = e->Model().Doc().ToText();
  GetParam().edit(*this);
  const std::vector<EditRow> after = Rows();
  // If the edit had changed nothing, undo and redo would pass without proving anything.
  ASSERT_NE(after, before) << "the edit changed nothing";
  // Both the editor's flag and the window's title marker must follow the edit.
  EXPECT_TRUE(e->Modified());
  EXPECT_TRUE(e->isWindowModified());
  // Every step the edit took (a step and a stop target are two).
  const int steps = e->Undo().index();
  // An edit that pushed no undo step could not be undone at all.
  ASSERT_GE(steps, 1);
  // The undo is triggered through the action, the way a user would, instead of calling the undo
  // stack directly.
  for (int i = 0; i < steps; ++i) e->UndoAct->trigger();
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(e->Model().Doc().ToText(), beforeText);
  EXPECT_FALSE(e->Modified());
  EXPECT_FALSE(e->isWindowModified());
  for (int i = 0; i < steps; ++i) e->RedoAct->trigger();
  EXPECT_EQ(Rows(), after);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, MotionEditorUndoTest,
    ::testing::Values(EditCase{"OneCell",
                               [](MotionEditorTest& t) {
                                 // Cell values are hex, so "3c" is 0x3C.
                                 EXPECT_TRUE(
                                     t.e->Model().setData(t.Cell(2, 5), "3c", Qt::EditRole));
                               }},
                      EditCase{"FillOfSeveralCells",
                               [](MotionEditorTest& t) {
                                 // Selects rows 0 to 3 by columns 1 to 4: sixteen cells, with the
                                 // current cell at (0, 1).
                                 t.Select(0, 1, 3, 4);
                                 // Typed into the current cell while four rows of four channels are
                                 // selected.
                                 QTest::keyClicks(t.e->Table, "7");
                                 // The editor widget exists only while the table is editing, so a
                                 // null here means the keystroke did not open an editor.
                                 QWidget* cell =
                                     t.e->Table->indexWidget(t.e->Table->currentIndex());
                                 ASSERT_NE(cell, nullptr) << "typing did not start editing";
                                 // Return commits the typed value. The checks below show it is
                                 // written to every selected cell, not just to the current one.
                                 QTest::keyClick(cell, Qt::Key_Return);
                                 // The cell's editor hands its value over at the next turn of the
                                 // event loop.
                                 QCoreApplication::processEvents();
                                 // pos[0] to pos[3] are the four selected channel columns 1 to 4.
                                 for (int r = 0; r <= 3; ++r) {
                                   for (int n = 0; n < 4; ++n)
                                     EXPECT_EQ(t.e->Model().Doc().Row(r).pos[n], 7);
                                 }
                               }},
                      EditCase{"StepAndStop",
                               [](MotionEditorTest& t) {
                                 // Row 4's step becomes -3, which points to row 1.
                                 EXPECT_TRUE(t.e->Model().setData(
                                     t.Cell(4, MotionTableModel::kStepCol), "-3", Qt::EditRole));
                                 // Row 2 gets stop target 4, so this case pushes two undo steps.
                                 EXPECT_TRUE(t.e->Model().setData(
                                     t.Cell(2, MotionTableModel::kStopCol), "4", Qt::EditRole));
                               }},
                      EditCase{"Paste",
                               [](MotionEditorTest& t) {
                                 // Two lines of three tab-separated hex fields. Pasting at row 3,
                                 // column 0 fills time, pos[0] and pos[1] of rows 3 and 4.
                                 QApplication::clipboard()->setText("10\t20\t30\n40\t50\t60\n");
                                 t.Select(3, 0, 3, 0);
                                 // The paste goes through the table's Ctrl+V key handling, not
                                 // through a direct call on the model.
                                 QTest::keyClick(t.e->Table, Qt::Key_V, Qt::ControlModifier);
                                 // The second pasted line lands in row 4: time 0x40, and 0x60 in
                                 // the third column, which is pos[1].
                                 EXPECT_EQ(t.e->Model().Doc().Row(4).time, 0x40);
                                 EXPECT_EQ(t.e->Model().Doc().Row(4).pos[1], 0x60);
                               }},
                      EditCase{"AddCurrentPose",
                               [](MotionEditorTest& t) {
                                 // The value set at CurrentPos[3] is expected in pos[2] of the new
                                 // row, one index lower.
                                 t.f.Robot().table.CurrentPos[3] = 0x33;
                                 t.Select(1, 0, 1, 0);
                                 // The current pose is added below the selected row 1 and becomes
                                 // row 2, with time 0x10.
                                 t.e->AddPoseAct->trigger();
                                 EXPECT_EQ(t.e->Model().Doc().Row(2).pos[2], 0x33);
                                 EXPECT_EQ(t.e->Model().Doc().Row(2).time, 0x10);
                               }},
                      EditCase{"Insert",
                               [](MotionEditorTest& t) {
                                 t.Select(2, 0, 2, 0);
                                 t.e->InsertAct->trigger();
                               }},
                      EditCase{"Duplicate",
                               [](MotionEditorTest& t) {
                                 // Three selected rows are duplicated, so the six rows become
                                 // nine.
                                 t.Select(1, 0, 3, 0);
                                 t.e->DuplicateAct->trigger();
                                 EXPECT_EQ(t.e->Model().rowCount(), 9);
                               }},
                      EditCase{"DeleteRowsApart",
                               [](MotionEditorTest& t) {
                                 t.Select(1, 0, 1, 0);
                                 // Adds row 4 to the selection without clearing row 1, so the two
                                 // selected rows are not next to each other.
                                 t.e->Table->selectionModel()->select(t.Cell(4, 0),
                                                                      QItemSelectionModel::Select);
                                 EXPECT_EQ(t.e->SelectedRows(), (std::vector<int>{1, 4}));
                                 t.e->DeleteAct->trigger();
                                 // Both rows are deleted in one action: six minus two leaves four.
                                 EXPECT_EQ(t.e->Model().rowCount(), 4);
                               }},
                      EditCase{"MoveDown",
                               [](MotionEditorTest& t) {
                                 t.Select(1, 0, 2, 0);
                                 // The block of rows 1 and 2 moves down one place.
                                 t.e->DownAct->trigger();
                               }},
                      EditCase{"Mirror",
                               [](MotionEditorTest& t) {
                                 t.Select(1, 0, 2, 0);
                                 t.e->MirrorAct->trigger();
                               }}),
    testing::CaseName{});

// Each refused value must leave the rows as they were and put a reason in the status line.
TEST_F(MotionEditorTest, RefusedValuesLeaveTheRowsAndSayWhy) {
  const std::vector<EditRow> before = Rows();
  struct Refused {
    int column;
    const char* text;
  };
  // The values tried are non-hex, too large for two hex digits (0x100), empty, a negative time,
  // and non-numbers or too-large numbers in the step and stop columns.
  for (const Refused& c :
       {Refused{3, "zz"}, Refused{3, "100"}, Refused{3, ""}, Refused{0, "-1"},
        Refused{MotionTableModel::kStepCol, "abc"}, Refused{MotionTableModel::kStepCol, "40000"},
        Refused{MotionTableModel::kStopCol, "8000"}, Refused{MotionTableModel::kStopCol, "g"}}) {
    // Clears the status first, so each refusal has to write its own message and cannot pass on the
    // previous one.
    e->ShowStatus({});
    EXPECT_FALSE(e->Model().setData(Cell(2, c.column), QString::fromUtf8(c.text), Qt::EditRole))
        << c.text;
    EXPECT_FALSE(e->StatusText().isEmpty()) << c.text;
  }
  // A fill that does not fit one of its cells changes none.
  Select(0, 1, 5, MotionTableModel::kStepCol);
  // The fill covers the channel columns through the step column of all rows. One cell refuses
  // "7F", so the whole fill is refused and none of its cells change.
  EXPECT_FALSE(e->Model().SetCells(e->Table->selectionModel()->selectedIndexes(), "7F"));
  EXPECT_EQ(Rows(), before);
  // A refused fill pushes no undo step, so the document stays unmodified.
  EXPECT_FALSE(e->Modified());
}

TEST_F(MotionEditorTest, CopiesARectangleAsTabSeparatedText) {
  Select(1, 0, 2, 2);
  QTest::keyClick(e->Table, Qt::Key_C, Qt::ControlModifier);
  // Rows 1 and 2, columns 0 to 2: the time 10 and two channels of 0x81 and 0x82. Fields are joined
  // by tabs and each row ends with a newline.
  EXPECT_EQ(QApplication::clipboard()->text(), QString("10\t81\t81\n10\t82\t82\n"));
}

TEST_F(MotionEditorTest, EnterTriesTheRowButConfirmingAValueDoesNot) {
  Select(2, 3, 2, 3);
  QTest::keyClicks(e->Table, "9");
  QWidget* cell = e->Table->indexWidget(e->Table->currentIndex());
  ASSERT_NE(cell, nullptr);
  // This Return is caught by the cell's editor, which commits the value and does not start the
  // row.
  QTest::keyClick(cell, Qt::Key_Return);
  // The committed value reaches the model on the next turn of the event loop, as in the fill case.
  QCoreApplication::processEvents();
  EXPECT_EQ(e->Model().Doc().Row(2).pos[2], 9);
  // The run timer is the sign that a motion is under way.
  EXPECT_FALSE(w.toolkit.RunTimerEnabled()) << "confirming the value played the row";
  // Return on the table itself, with no editor open, plays the current row.
  QTest::keyClick(e->Table, Qt::Key_Return);
  EXPECT_TRUE(w.toolkit.RunTimerEnabled());
  // The played line carries the new value 9 at offset 3*3+1 = 10, the field that column 3 (pos[2])
  // maps to.
  EXPECT_EQ(ReadHexField(f.Motions().PoseLine, 3 * 3 + 1), 9);
}

TEST_F(MotionEditorTest, PlayCommandsAreRefusedWhileTheRobotMoves) {
  // A line from the link is under way.
  std::string line = UniformPoseLine("40", 0x20);
  // Starts a motion from the link, so the robot is busy before the editor tries to play anything.
  f.Motion(line, 0);
  ASSERT_TRUE(w.toolkit.RunTimerEnabled());
  // Keeps the line now playing, to show that the refused commands below do not replace it.
  const std::string accepted = f.Motions().PoseLine;
  e->PlayRow(2);
  EXPECT_EQ(f.Motions().PoseLine, accepted);
  // The refusal is shown in the status line.
  EXPECT_TRUE(e->StatusText().contains(QString::fromUtf8("動作中")));
  // The status is cleared so the second refusal has to produce its own message.
  e->ShowStatus({});
  e->PlayAct->trigger();
  EXPECT_EQ(f.Motions().PoseLine, accepted);
  EXPECT_TRUE(e->StatusText().contains(QString::fromUtf8("動作中")));
  // The player was never started either.
  EXPECT_FALSE(f.Player().Playing());
}

TEST_F(MotionEditorTest, RowPlaysAsOneMotionLine) {
  // Row 3 is sent as a single pose line. Its step of -2 is not followed.
  e->PlayRow(3);
  EXPECT_TRUE(w.toolkit.RunTimerEnabled());
  std::string expected = UniformPoseLine("10", 0x83);
  EXPECT_EQ(f.Motions().PoseLine, expected);
  // The figure gets there in the row's time.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.toolkit.RunTimerEnabled(); }, 10000));
  // Channel 1 finishes at row 3's value, 0x83.
  EXPECT_EQ(w.Pos(1), 0x83);
}

TEST_F(MotionEditorTest, PlayGoesThroughThePlayerFromTheSelectedRow) {
  std::vector<int> played;
  // Records the pose field at offset 4 of every line the motions accept.
  f.Motions().AddAcceptedListener(
      [&](const std::string& line) { played.push_back(ReadHexField(line, 4)); });
  Select(4, 0, 4, 0);
  // Playing from row 4 follows its step +1 to row 5, whose zero step ends the playback: two lines,
  // 0x84 and 0x85.
  e->PlayAct->trigger();
  EXPECT_EQ(played, (std::vector<int>{0x84, 0x85}));
  EXPECT_FALSE(f.Player().Playing());
}

TEST_F(MotionEditorTest, CanonicalFileIsSavedByteForByteAndTheTitleShowsUnsavedChanges) {
  EXPECT_TRUE(e->windowTitle().contains("loop.txt"));
  EXPECT_FALSE(e->isWindowModified());
  EXPECT_TRUE(e->Model().setData(Cell(0, 1), "81", Qt::EditRole));
  EXPECT_TRUE(e->isWindowModified());
  // Undoing the only edit makes the rows match the file again, so the save below must reproduce
  // the original bytes.
  e->UndoAct->trigger();
  // SaveTo writes to a new path and makes it the document's file, so the title changes and later
  // Saves go there.
  ASSERT_TRUE(e->SaveTo(w.folder.File("copy.txt")));
  EXPECT_EQ(w.folder.Read("copy.txt"), LoopFile());
  EXPECT_TRUE(e->windowTitle().contains("copy.txt"));
  // A saved edit plays under the motion button as its row shows.
  EXPECT_TRUE(e->Model().setData(Cell(0, 1), "9a", Qt::EditRole));
  ASSERT_TRUE(e->Save());
  EXPECT_FALSE(e->isWindowModified());
  // The row's bytes at offset 3, three characters, read back from the motion table as "A9A".
  EXPECT_EQ(ReadMotionTable(w.folder.Read("copy.txt"))[0].pose.substr(3, 3), "A9A");
}

struct NoteCase {
  const char* name;
  // The note's bytes decide which encoding the editor reads the file in.
  std::string note;  // a comment line after the rows, in the file's own encoding
};

class MotionEditorEncodingTest : public MotionEditorTest,
                                 public ::testing::WithParamInterface<NoteCase> {};

TEST_P(MotionEditorEncodingTest, AFileIsSavedInTheEncodingItWasReadIn) {
  // The note follows LoopFile, so rows 0 to 5 stay as they are and the note becomes a trailing
  // line.
  w.folder.Write("noted.txt", LoopFile() + GetParam().note);
  f.Editor_Open(w.folder.File("noted.txt"));
  e = f.Editor();
  ASSERT_EQ(e->Model().rowCount(), 6);
  // Edits a row so that Save really rewrites the file, including the note.
  EXPECT_TRUE(e->Model().setData(Cell(0, 1), "9a", Qt::EditRole));
  ASSERT_TRUE(e->Save()) << e->StatusText().toStdString();
  std::string want = LoopFile() + GetParam().note;
  // The only change expected is row 0's three bytes at offset 3, where the edit appears in the
  // file.
  want.replace(3, 3, "A9A");
  const std::string saved = w.folder.Read("noted.txt");
  // The min keeps substr in range if the saved file is shorter than the note. The note's bytes are
  // checked separately so a failure points at the encoding.
  EXPECT_EQ(saved.substr(saved.size() - std::min(saved.size(), GetParam().note.size())),
            GetParam().note)
      << "the comment line's bytes";
  EXPECT_EQ(saved, want);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, MotionEditorEncodingTest,
    ::testing::Values(
        // "; ポーズ１ ⅰ" as Japanese Windows writes it, with the IBM extensions' small roman one,
        // which the code page also has under another pair.
        NoteCase{"ShiftJis", "; \x83\x7C\x81\x5B\x83\x59\x82\x50 \xFA\x40\r\n"},
        NoteCase{"Utf8", "; \xE3\x83\x9D\xE3\x83\xBC\xE3\x82\xBA\xEF\xBC\x91 \xE2\x85\xB0\r\n"}),
    testing::CaseName());

TEST_F(MotionEditorTest, AShiftJisFileIsNotSavedWithACharacterShiftJisLacks) {
  // The comment line's bytes are what make the file open as Shift-JIS.
  const std::string file = LoopFile() + "; \x83\x7C\x81\x5B\x83\x59\r\n";
  w.folder.Write("sjis.txt", file);
  f.Editor_Open(w.folder.File("sjis.txt"));
  e = f.Editor();
  // A row that only asks, holding an emoji (the editor's cells take none; a row may come so).
  EditRow asks;
  // The "@" leads the text, and the emoji's four UTF-8 bytes follow it.
  asks.inert = "@\xF0\x9F\x98\x80";
  ASSERT_TRUE(e->Model().InsertRows(0, {asks}, "insert"));
  // Counts the messages shown so far, so that exactly one new message is expected from the save.
  const std::size_t before = w.toolkit.messages.size();
  // The save is refused before anything is written: the file keeps its old bytes and the rows stay
  // unsaved.
  EXPECT_FALSE(e->Save());
  EXPECT_EQ(w.folder.Read("sjis.txt"), file) << "the file as it was";
  EXPECT_TRUE(e->Modified()) << "the rows kept, unsaved";
  EXPECT_EQ(e->Model().Doc().Row(0).inert, asks.inert);
  ASSERT_EQ(w.toolkit.messages.size(), before + 1);
  EXPECT_NE(w.toolkit.messages.back().find("Shift-JIS"), std::string::npos);
  // Dropping the "@" leaves the emoji alone. The message must contain it, so it names the
  // character Shift-JIS cannot hold.
  EXPECT_NE(w.toolkit.messages.back().find(asks.inert.substr(1)), std::string::npos)
      << "names the character";
  EXPECT_TRUE(e->StatusText().contains("Shift-JIS"));
}

TEST_F(MotionEditorTest, FailedSaveLeavesTheOldFileAndSaysSo) {
  const QString dir = w.folder.dir.path();
  // Makes the folder read-only while it is in scope. Where the platform does not allow this, the
  // case is skipped.
  testing::ImmutableFolder locked(dir);
  if (!locked.Ok()) GTEST_SKIP() << "cannot make a folder read-only here";
  EXPECT_TRUE(e->Model().setData(Cell(0, 1), "11", Qt::EditRole));
  EXPECT_FALSE(e->Save());
  // A failed save leaves the old file whole and keeps the edit pending.
  EXPECT_EQ(w.folder.Read("loop.txt"), LoopFile());
  EXPECT_TRUE(e->Modified());
  ASSERT_FALSE(w.toolkit.messages.empty());
  // The failure is reported to the user through the toolkit's message.
  EXPECT_EQ(w.toolkit.messages.back(), "ファイルが保存できませんでした。");
}

TEST_F(MotionEditorTest, ASaveOnAReadOnlyDiskKeepsTheEditsToSaveLater) {
  const QtTextFiles real(w.folder.Path());
  // Wraps the real files so that each write fails with EROFS, the read-only file system error.
  testing::FailingWrites readOnly(real, EROFS);
  f.RouteWrites(&readOnly);
  EXPECT_TRUE(e->Model().setData(Cell(0, 1), "11", Qt::EditRole));
  EXPECT_FALSE(e->Save());
  // Writes are routed back to the real files before the checks, so the second Save below can
  // succeed.
  f.RouteWrites(nullptr);
  // Exactly one write was attempted, and it went to the open file's path.
  EXPECT_EQ(readOnly.writes, 1);
  EXPECT_EQ(readOnly.lastPath, w.folder.File("loop.txt"));
  EXPECT_EQ(w.folder.Read("loop.txt"), LoopFile());
  EXPECT_TRUE(e->Modified());
  ASSERT_FALSE(w.toolkit.messages.empty());
  EXPECT_EQ(w.toolkit.messages.back(), "ファイルが保存できませんでした。");

  // The same edits, kept after the failed save, are now written: row 0's field reads "A11".
  EXPECT_TRUE(e->Save());
  EXPECT_FALSE(e->Modified());
  EXPECT_EQ(w.folder.Read("loop.txt").substr(3, 3), "A11");
}

TEST_F(MotionEditorTest, ClosingWithUnsavedChangesAsks) {
  f.show();
  e->show();
  int asked = 0;
  QMessageBox::StandardButton answer = QMessageBox::Cancel;
  // Replaces the save question with a counter and a chosen answer, so no dialog blocks the test.
  e->askSave = [&] {
    ++asked;
    return answer;
  };
  // Nothing to save: no question.
  EXPECT_TRUE(e->close());
  EXPECT_EQ(asked, 0);
  e->show();
  EXPECT_TRUE(e->Model().setData(Cell(0, 1), "11", Qt::EditRole));
  // With an unsaved edit, Cancel keeps the editor open.
  EXPECT_FALSE(e->close());
  // Closing the main window asks the editor as well. Cancel stops the program from shutting down,
  // which makes the second question.
  EXPECT_FALSE(f.close()) << "cancel keeps the program";
  EXPECT_FALSE(w.toolkit.ShutdownRequested());
  EXPECT_EQ(asked, 2);
  answer = QMessageBox::Save;
  // The Save answer writes the edit, closes the editor and lets the main window close.
  EXPECT_TRUE(f.close());
  EXPECT_EQ(w.folder.Read("loop.txt").substr(3, 3), "A11");
  EXPECT_FALSE(e->isVisible());
}

TEST_F(MotionEditorTest, DroppedFileOpens) {
  w.folder.Write("other.txt", UniformPoseLine("20", 0x40, ",+00!00\r\n"));
  testing::DropFiles(e, w.folder, {"other.txt"});
  // The drop may be handled after delivery, so the test waits up to 10 s for the one-row file to
  // load.
  EXPECT_TRUE(QTest::qWaitFor([&] { return e->Model().rowCount() == 1; }, 10000));
  EXPECT_EQ(e->Model().rowCount(), 1);
  EXPECT_TRUE(e->windowTitle().contains("other.txt"));
}

// A row that turns the spare servo W by 48 units (34 degrees) in 16 ms, then one that swings it
// back as fast.
std::string FastSpareServoFile() {
  // The fast row lasts 0x01, one 16 ms unit.
  std::string fast = UniformPoseLine("01", 0x80);
  // Offset 3*23+1 = 70 is W's field. Writing B0 there moves W from 0x80 to 0xB0, which is 48
  // units.
  fast.replace(3 * 23 + 1, 2, "B0");
  // Row 0 takes 0x30 units to settle. Row 1 turns W in one unit, and row 2, also one unit, brings
  // W back to 0x80 and ends.
  return UniformPoseLine("30", 0x80, ",+01!00\r\n") + fast + ",+01!00\r\n" +
         UniformPoseLine("01", 0x80, ",+00!00\r\n");
}

TEST_F(MotionEditorTest, ChecksMarkEachRowsMotionAndFollowEdits) {
  w.folder.Write("fast.txt", FastSpareServoFile());
  // Opens the fast file in the same editor, replacing the loop file's rows.
  ASSERT_TRUE(e->OpenPath(w.folder.File("fast.txt")));
  e->Refresh();
  // The check column shows a mark for each row, and its tooltip gives the reason.
  auto mark = [&](int r) { return Cell(r, MotionTableModel::kCheckCol).data().toString(); };
  auto tip = [&](int r) {
    return Cell(r, MotionTableModel::kCheckCol).data(Qt::ToolTipRole).toString();
  };
  EXPECT_EQ(mark(0), QString::fromUtf8("✓"));
  EXPECT_EQ(mark(1), QString::fromUtf8("⚠"));
  EXPECT_TRUE(tip(1).contains(QString::fromUtf8("速度超過"))) << tip(1).toStdString();
  EXPECT_TRUE(tip(1).contains("W")) << tip(1).toStdString();
  EXPECT_EQ(mark(2), QString::fromUtf8("⚠")) << "the way back is as fast";
  // Slower to get there: row 1 is fine; row 2 still swings back at once.
  EXPECT_TRUE(e->Model().setData(Cell(1, MotionTableModel::kTimeCol), "FF", Qt::EditRole));
  EXPECT_EQ(mark(1), QString::fromUtf8("✓")) << tip(1).toStdString();
  EXPECT_EQ(mark(2), QString::fromUtf8("⚠"));
  // W stays: nothing to turn back.
  EXPECT_TRUE(
      e->Model().setData(Cell(1, MotionTableModel::kFirstChannelCol + 22), "80", Qt::EditRole));
  EXPECT_EQ(mark(2), QString::fromUtf8("✓"));
  // Undo restores row 1's W, so the checks mark row 2 again.
  e->UndoAct->trigger();
  EXPECT_EQ(mark(2), QString::fromUtf8("⚠"));
}

// Row 1 holds H where row 0 left it; row 2 brings H home and steps back to row 1, which turns H
// out again in 32 ms: only the way back makes row 1 too fast. Then the loop's exit is taken
// away, and a step pointed out of the file.
TEST_F(MotionEditorTest, ChecksFollowThePlayersPathBackJumpsLoopsAndDanglingLinks) {
  // Offset 3*8+1 = 25 is H's field, moved to 0xC0.
  std::string out = UniformPoseLine("30", 0x80);
  out.replace(3 * 8 + 1, 2, "C0");
  std::string outFast = out;
  // Offset 1 holds the row's time. Setting it to 02 gives 32 ms.
  outFast.replace(1, 2, "02");
  // Rows: 0 moves H out, step +1; 1 holds H out in 32 ms, step +1 and stop 3; 2 brings H home,
  // step -1 back to 1; 3 ends. On its second visit, row 1 goes to row 3.
  w.folder.Write("loopjump.txt", out + ",+01!00\r\n" + outFast + ",+01!03\r\n" +
                                     UniformPoseLine("30", 0x80, ",-01!00\r\n") +
                                     UniformPoseLine("30", 0x80, ",+00!00\r\n"));
  ASSERT_TRUE(e->OpenPath(w.folder.File("loopjump.txt")));
  e->Refresh();
  auto mark = [&](int r) { return Cell(r, MotionTableModel::kCheckCol).data().toString(); };
  auto tip = [&](int r) {
    return Cell(r, MotionTableModel::kCheckCol).data(Qt::ToolTipRole).toString().toStdString();
  };
  EXPECT_EQ(mark(0), QString::fromUtf8("✓")) << tip(0);
  EXPECT_EQ(mark(1), QString::fromUtf8("⚠"));
  EXPECT_NE(tip(1).find("速度超過：H 1412°/s"), std::string::npos) << tip(1);
  EXPECT_EQ(mark(2), QString::fromUtf8("✓")) << tip(2);
  EXPECT_EQ(mark(3), QString::fromUtf8("✓")) << tip(3);

  // Without the stop target the loop of rows 1 and 2 never ends.
  EXPECT_TRUE(e->Model().setData(Cell(1, MotionTableModel::kStopCol), "00", Qt::EditRole));
  EXPECT_EQ(mark(2), QString::fromUtf8("⚠"));
  EXPECT_NE(tip(2).find("終わらないループ"), std::string::npos) << tip(2);
  // A step past the last row.
  EXPECT_TRUE(e->Model().setData(Cell(3, MotionTableModel::kStepCol), "+05", Qt::EditRole));
  EXPECT_EQ(mark(3), QString::fromUtf8("⚠"));
  EXPECT_NE(tip(3).find("次の行がファイルの外です"), std::string::npos) << tip(3);
}

TEST_F(MotionEditorTest, PlayIsRefusedWhileAPlaybackRuns) {
  std::vector<std::string> accepted;
  f.Motions().AddAcceptedListener([&](const std::string& line) {
    accepted.push_back(line);
    // During the playback's first row the user asks the editor to play.
    if (accepted.size() == 1) {
      // Both requests come while the playback's first line is being accepted. Each must be refused
      // and must not send a line.
      e->PlayRow(3);
      e->PlayAct->trigger();
    }
  });
  Select(4, 0, 4, 0);
  e->PlayAct->trigger();
  // Only the playback's two lines, rows 4 and 5, were accepted, and neither nested request added
  // one.
  EXPECT_EQ(accepted.size(), 2u);
  EXPECT_TRUE(e->StatusText().contains(QString::fromUtf8("動作中")));
}

TEST_F(MotionEditorTest, F4AndTheMenuOpenTheEditor) {
  EXPECT_EQ(f.EditorAct->shortcut(), QKeySequence(Qt::Key_F4));
  EXPECT_TRUE(f.DrawingMenu->actions().contains(f.EditorAct));
}

TEST_F(MotionEditorTest, PlotClickSelectsTheRowPlayingThen) {
  e->show();
  // The chart needs an on-screen size before positions on it can be mapped to pixels.
  e->resize(1000, 700);
  Select(0, 1, 5, 1);
  e->Refresh();
  // Waits until the chart is laid out, so mapToPosition returns real pixel positions.
  ASSERT_TRUE(testing::WaitChartLaidOut(e->Plot->chart()));
  // The path: rows 0, 1, 2, 3, 1, 5, each 256 ms.
  const std::vector<PathStep>& path = e->Plot->Path();
  // Rows 0, 1, 2, 3, then 1 again, which this time takes its stop target to row 5: six steps.
  ASSERT_EQ(path.size(), 6u);
  EXPECT_EQ(path[4].row, 1);
  // Each step lasts 256 ms, so 256*3 + 10 falls inside the fourth step, row 3.
  EXPECT_EQ(e->Plot->RowAt(256 * 3 + 10), 3);
  EXPECT_EQ(e->Plot->RowAt(256 * 5 + 10), 5);
  QChart* chart = e->Plot->chart();
  // x = 256*2 + 128 = 640 ms is the middle of the third step, row 2. The y value of 128 is within
  // the chart's value range.
  const QPointF at = chart->mapToPosition(QPointF(256 * 2 + 128, 128));
  // Maps the chart item's coordinates to the scene and then to the view, which gives the pixel to
  // click in the viewport.
  const QPoint view = e->Plot->mapFromScene(chart->mapToScene(at));
  QTest::mouseClick(e->Plot->viewport(), Qt::LeftButton, Qt::NoModifier, view);
  // The click selects only row 2, replacing the earlier selection.
  EXPECT_EQ(e->SelectedRows(), std::vector<int>{2});
}

}  // namespace
}  // namespace marlu
