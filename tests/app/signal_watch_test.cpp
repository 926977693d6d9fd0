// SPDX-License-Identifier: GPL-3.0-or-later
// A signal to the program's own signal handling while a motion-file loop that never ends by itself
// runs inside an open link, in the real window: the playback, the motions and the link loop unwind
// as on a close of the window, and the port is released.
#include "app/signal_watch.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <csignal>

#include "app/program.h"
#include "support/pose_lines.h"
#include "support/program_folder.h"
#include "support/pty_pair.h"
#include "support/shown_window.h"

namespace marlu {
namespace {

TEST(SignalWatch, EachSignalEndsAPlaybackInsideTheOpenLink) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    testing::StartedWindow w;
    ASSERT_TRUE(w.loaded);
    Form1& f = *w.form;
    testing::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(pty.LinkAs(w.folder.Path(), 3));
    w.folder.Write("loop.txt", testing::EndlessMotionFile());
    f.Player().RunBtn_OLEDragDrop(0, {w.folder.File("loop.txt")});

    int received = 0;
    SignalWatch watch([&](int s) {
      received = s;
      CloseOnSignal(f);
    });
    ASSERT_TRUE(watch.Ok());

    // Once the link runs, the motion button is pressed; once the loop has stepped back, the
    // signal comes. Both from the event loop, inside whatever runs then.
    // The click comes as an event of its own: the driver's timer does not fire again while its
    // slot runs, and the playback runs inside the click.
    bool clicked = false;
    bool raised = false;
    bool busyAtSignal = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (!f.Port().IsComOpen() || raised) return;
      if (!clicked) {
        clicked = true;
        QTimer::singleShot(0, &f, [&] { f.RunBtn[0]->click(); });
        return;
      }
      if (!f.Player().StopFlag()) return;
      raised = true;
      busyAtSignal = w.toolkit.RunTimerEnabled();
      std::raise(signal);
    });
    driver.start(5);
    f.Link().Com_Click("COM3");
    driver.stop();

    EXPECT_TRUE(raised);
    EXPECT_EQ(received, signal);
    EXPECT_TRUE(busyAtSignal) << "a motion of the loop was running";
    EXPECT_TRUE(w.toolkit.ShutdownRequested());
    EXPECT_FALSE(w.toolkit.RunTimerEnabled());
    testing::ExpectComReleased(w);
  }
}

}  // namespace
}  // namespace marlu
