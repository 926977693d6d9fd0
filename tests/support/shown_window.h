// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The started window on the screen as the user sees it, and its link served while a controlling
// program on a thread of its own talks to it.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <thread>

#include "endpoints/qt_serial_device.h"
#include "link/robot_com2.h"
#include "support/on_gui.h"
#include "support/program_folder.h"
#include "support/wait_until.h"

namespace marlu::testing {

// A test on the window started on `defIni` (the sample by default), shown and exposed.
class ShownWindowTest : public ::testing::Test {
 protected:
  explicit ShownWindowTest(const std::string& defIni = SampleDefIni()) : w(defIni) {}

  StartedWindow w;
  Form1& f = *w.form;

  void SetUp() override {
    ASSERT_TRUE(w.loaded);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  }
};

// Chooses COM3 in the port list as the user does; once the port is open, runs `peer` on a thread
// of its own as the controlling program while the window's thread serves the link, then presses
// the end-of-link button. Returns when the peer is done and the window has handled what it left.
inline void ServeLink(Form1& f, const std::function<void()>& peer) {
  QEventLoop loop;
  std::thread t([&] {
    OnGui(&f, [&] {
      f.Com->setCurrentIndex(2);
      emit f.Com->activated(2);  // "COM3"; the link starts from the event loop
    });
    if (WaitUntil([&] { return OnGui(&f, [&] { return f.Port().IsComOpen(); }); }, 10000)) peer();
    OnGui(&f, [&] {
      if (!f.ComBtn->isHidden()) f.ComBtn->click();
    });
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  t.join();
  QCoreApplication::processEvents();
}

// The window's link has ended and let go of COM3: the device is free again, another opener gets
// it.
inline void ExpectComReleased(const StartedWindow& w) {
  EXPECT_FALSE(w.form->Port().IsComOpen());
  RobotCom2 other(std::make_unique<QtSerialDevice>(w.folder.Path()));
  EXPECT_TRUE(other.OpenCom(3, 38400, 100)) << "released: " << other.ComErrText();
}

}  // namespace marlu::testing
