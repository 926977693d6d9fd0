// SPDX-License-Identifier: GPL-3.0-or-later
// The window when something fails: a port that does not open says why (transcript, monitor), a
// pose that cannot be saved says why, and a message box does not stop the link from answering.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/transcript.h"
#include "shell/monitor/link_monitor.h"
#include "shell/monitor/traffic_model.h"
#include "support/failing_writes.h"
#include "support/folder_faults.h"
#include "support/pose_lines.h"
#include "support/program_folder.h"
#include "support/pty_pair.h"
#include "support/save_messages.h"
#include "support/wait_until.h"

namespace marlu {
namespace {

using testing::kReply;

// Visible top-level message boxes only: a box that has been closed but not yet deleted is still a
// top-level widget, so the visibility check keeps it out of the count.
std::vector<QMessageBox*> ShownBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box != nullptr && box->isVisible()) boxes.push_back(box);
  }
  return boxes;
}

// The open of COM7 fails, and the reason the port gives is expected in three places: no message
// box, a transcript line " open-failed COM7: <why>", and the monitor's state label.
TEST(WindowFaults, PortThatDoesNotOpenSaysWhyInTranscriptAndMonitor) {
  testing::StartedWindow w;
  ASSERT_TRUE(w.loaded);
  Form1& f = *w.form;
  ASSERT_TRUE(testing::PlaceLink(w.folder.Path(), "COM7", w.folder.File("no-such-device")));
  // The transcript is attached and the monitor opened before the click, so both are in place when
  // the failure happens.
  Transcript transcript(w.toolkit.NowMs());
  std::string error;
  ASSERT_TRUE(transcript.Open(w.folder.File("run.log"), error)) << error;
  transcript.Attach(f.Link());
  f.Monitor_Open();
  ASSERT_NE(f.Monitor(), nullptr);

  f.Link().Com_Click("COM7");
  ASSERT_FALSE(f.Port().IsComOpen());
  EXPECT_TRUE(w.toolkit.messages.empty()) << "no box, as before";
  const std::string why = f.Port().ComOpenFailure();
  ASSERT_FALSE(why.empty());
  transcript.Stop();
  const std::string log = w.folder.Read("run.log");
  EXPECT_NE(log.find(" open-failed COM7: " + why + "\n"), std::string::npos) << log;
  f.Monitor()->Refresh();
  const QString state = f.Monitor()->StateLabel->text();
  EXPECT_TRUE(state.contains(QString::fromStdString("COM7"))) << state.toStdString();
  EXPECT_TRUE(state.contains(QString::fromStdString(why))) << state.toStdString();
}

// The window opens COM3 on one end of a pseudo-terminal, and a peer thread writes to the other
// end; Com_Click runs until the port is closed again.
TEST(WindowFaults, BurstThrownAwayIsARedRowInTheMonitor) {
  testing::StartedWindow w;
  ASSERT_TRUE(w.loaded);
  Form1& f = *w.form;
  testing::PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  ASSERT_TRUE(pty.LinkAs(w.folder.Path(), 3));
  f.Monitor_Open();
  // Shared between the peer thread and the window's thread, hence atomic.
  std::atomic<bool> open{false};
  std::atomic<bool> done{false};
  std::atomic<bool> overflowed{false};
  const int listener = f.Link().AddListener([&](const LinkEvent& event) {
    if (event.kind == LinkEvent::Kind::Overflow) overflowed = true;
  });
  std::string first;
  std::string after;
  std::thread peer([&] {
    EXPECT_TRUE(testing::WaitUntil([&] { return open.load(); }, 10000)) << "the port opens";
    pty.Write("\n");
    first = pty.Read(kReply, 5000);
    // Right after a reply the port is not read for a while: the burst piles up whole, and is
    // thrown away before the next line comes, which would otherwise join the pile.
    pty.Write(std::string(300, 'x') + "\n");
    EXPECT_TRUE(testing::WaitUntil([&] { return overflowed.load(); }, 5000))
        << "the burst overflows";
    pty.Write("\n");
    after = pty.Read(kReply, 5000);
    done = true;
  });
  // Fires every 5 ms inside Com_Click: it tells the peer when the port is open and, once the peer
  // is done, clicks ComBtn so Com_Click returns.
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    open = f.Port().IsComOpen();
    if (done && open) f.ComBtn->click();
  });
  driver.start(5);
  f.Link().Com_Click("COM3");
  driver.stop();
  peer.join();
  // Removed before the captured flag goes out of scope.
  f.Link().RemoveListener(listener);
  // Both status queries, before and after the burst, get a standing reply, so the overflow did not
  // stop the link from answering.
  EXPECT_EQ(first, testing::Standing(0x80));
  EXPECT_EQ(after, testing::Standing(0x80));

  ASSERT_NE(f.Monitor(), nullptr);
  f.Monitor()->Refresh();
  TrafficModel& model = f.Monitor()->Traffic();
  // If more than one row matches, the last one is kept.
  int found = -1;
  for (int row = 0; row < model.rowCount(); ++row) {
    const QString fate = model.index(row, TrafficModel::kFate).data().toString();
    if (fate.contains(QString::fromUtf8("受信あふれ"))) found = row;
  }
  ASSERT_GE(found, 0) << "no row for the burst";
  EXPECT_TRUE(model.index(found, TrafficModel::kFate).data().toString().contains("301"));
  const QColor color =
      model.index(found, TrafficModel::kLine).data(Qt::ForegroundRole).value<QBrush>().color();
  // Red here means the red channel is more than twice the green, so a reddish tint passes and grey
  // or black does not.
  EXPECT_GT(color.red(), 2 * color.green()) << "red: " << color.name().toStdString();
}

TEST(WindowFaults, PoseSaveFailureNamesTheReason) {
  testing::StartedWindow w;
  ASSERT_TRUE(w.loaded);
  Form1& f = *w.form;
  struct Case {
    const char* name;
    const char* reason;  // a part of the second line
  };
  // Two device names and two characters that cannot be in a file name; each case clears the
  // messages, so only that attempt's box is checked.
  const Case cases[] = {
      {"CON", "CON"},
      {"com1", "com1"},
      {"a?b", "?"},
      {"a/b", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.toolkit.messages.clear();
    f.FileN->setText(QString::fromUtf8(c.name));
    f.SaveP_Click();
    ASSERT_NO_FATAL_FAILURE(testing::ExpectSaveFailed(w.toolkit.messages, c.reason));
  }

  // A disk that takes no writes: the folder and the system's reason follow, and nothing is
  // written.
  const QtTextFiles real(w.folder.Path());
  testing::FailingWrites readOnly(real, EROFS);
  // Saves go through the failing adapter and are routed back before the checks, so a failed check
  // cannot leave later saves failing.
  f.RouteWrites(&readOnly);
  w.toolkit.messages.clear();
  f.FileN->setText(QStringLiteral("pose"));
  f.SaveP_Click();
  f.RouteWrites(nullptr);
  EXPECT_EQ(readOnly.writes, 1);
  EXPECT_EQ(readOnly.lastPath, w.folder.File("pose.txt"));
  ASSERT_EQ(w.toolkit.messages.size(), 1u);
  // The message has the fixed first line, then the folder and Qt's text for EROFS.
  EXPECT_EQ(w.toolkit.messages[0], std::string(testing::kSaveFailedMessage) + "\nフォルダ「" +
                                       w.folder.Path() + "」に書き込めませんでした（" +
                                       qt_error_string(EROFS).toStdString() + "）。");
  // FailingWrites never forwards a write, so no file may appear.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(w.folder.File("pose.txt"))));

  // A folder that cannot take the file: the system's reason follows.
  testing::ImmutableFolder locked(w.folder.dir.path());
  // The skip comes after the earlier checks, so their results still count.
  if (!locked.Ok()) GTEST_SKIP() << "chattr is not available here";
  w.toolkit.messages.clear();
  f.FileN->setText(QStringLiteral("pose"));
  f.SaveP_Click();
  // The reason names the folder.
  testing::ExpectSaveFailed(w.toolkit.messages, w.folder.Path());
}

TEST(WindowFaults, LinkAnswersWhileAMessageBoxIsOpen) {
  testing::ProgramFolder folder;
  folder.Write("DEF.INI", testing::SampleDefIni());
  QtToolkit toolkit;
  // A real box on the offscreen platform, as a user on a desktop would see it.
  toolkit.ShowBoxesWhenHeadless(true);
  // Built by hand rather than as a StartedWindow, so that headless boxes can be switched on before
  // the form exists.
  Form1 f(toolkit, folder.Path());
  ASSERT_TRUE(f.Form_Load());
  testing::PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  ASSERT_TRUE(pty.LinkAs(folder.Path(), 3));

  // The driver timer moves through these steps: wait for the port, trigger the failing save, query
  // once the box is up, collect the reply, close the box, then close the port.
  enum class Step { Open, BoxShown, Answer, Close, Done };
  Step step = Step::Open;
  bool boxSeen = false;
  std::string reply;
  auto askedAt = std::chrono::steady_clock::now();
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    switch (step) {
      case Step::Open:
        if (!f.Port().IsComOpen()) return;
        f.FileN->setText(QStringLiteral("CON"));
        // The click is queued, so step is already BoxShown when it runs, and this handler does not
        // stay inside the click while the box is up.
        QTimer::singleShot(0, &f, [&] { f.SaveP->click(); });
        step = Step::BoxShown;
        return;
      case Step::BoxShown:
        if (ShownBoxes().empty()) return;
        boxSeen = true;
        pty.Write("\n");
        askedAt = std::chrono::steady_clock::now();
        step = Step::Answer;
        return;
      case Step::Answer:
        // A zero wait only takes what has arrived, so a reply that comes in pieces builds up over
        // several ticks.
        reply += pty.Read(kReply - reply.size(), 0);
        // A sanitizer build on a loaded machine answers within milliseconds; a link that waits
        // for the box never does.
        if (reply.size() < kReply &&
            std::chrono::steady_clock::now() - askedAt < std::chrono::seconds(5)) {
          return;
        }
        // The box must still be up when the reply is complete; otherwise the answer could have
        // come after the box was closed.
        EXPECT_FALSE(ShownBoxes().empty()) << "the box was still open when the reply came";
        for (QMessageBox* box : ShownBoxes()) box->close();
        step = Step::Close;
        return;
      case Step::Close:
        if (!ShownBoxes().empty()) return;
        step = Step::Done;
        // Closing the port ends the Com_Click call.
        f.ComBtn->click();
        return;
      case Step::Done:
        return;
    }
  });
  driver.start(5);
  f.Link().Com_Click("COM3");
  driver.stop();
  EXPECT_TRUE(boxSeen);
  EXPECT_EQ(reply, testing::Standing(0x80)) << "no reply while the box was open";
  EXPECT_EQ(step, Step::Done);
}

}  // namespace
}  // namespace marlu
