// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt_toolkit.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace marlu {

QtToolkit::QtToolkit() {
  runTimer_.setInterval(10);
  runTimer_.setTimerType(Qt::PreciseTimer);
  wakeTimer_.setSingleShot(true);
}

void QtToolkit::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtToolkit::WaitForEvents(std::uint32_t maxMs) {
  // The wake timer bounds the sleep; a port notifier, a RunTimer tick or a window event ends it
  // sooner.
  wakeTimer_.start(static_cast<int>(maxMs));
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

std::uint32_t QtToolkit::NowMs() {
  // Milliseconds of the steady clock (since boot on most systems), wrapping at 32 bits; only
  // differences of two readings are used.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(ms.count());
}

void QtToolkit::SleepMs(std::uint32_t ms) {
  // Until the clock's reading has grown by `ms`, not for `ms` from now: a wait for a given reading
  // then ends as that reading begins, not up to a millisecond later.
  using std::chrono::milliseconds;
  const auto start = std::chrono::floor<milliseconds>(std::chrono::steady_clock::now());
  std::this_thread::sleep_until(start + milliseconds(ms));
}

void QtToolkit::ShowMessage(std::string_view text) {
  std::string s(text);
  if (onMessage) onMessage(s);
  if (Headless() && !boxesWhenHeadless_) {
    // Nobody could confirm a box: the message goes to the standard error, as if confirmed.
    std::fprintf(stderr, "%s: %s\n", kProgramTitle, s.c_str());
    std::fflush(stderr);
    return;
  }
  // Modal to the user, but without exec()'s loop of its own: the loops under this call (the
  // link's above all) go on running while the box waits to be confirmed.
  auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromUtf8(kProgramTitle),
                              QString::fromStdString(s), QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  std::erase_if(boxes_, [](const QPointer<QMessageBox>& b) { return b.isNull(); });
  boxes_.emplace_back(box);
  box->show();
}

void QtToolkit::ShowBoxOnly(std::string_view text) {
  if (Headless() && !boxesWhenHeadless_) {
    if (onMessage) onMessage(std::string(text));
    return;
  }
  ShowMessage(text);
}

bool QtToolkit::Headless() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// At once: no closing handlers, no destructors of the window and the application that are still
// on the stack.
void QtToolkit::EndProgram() {
  // A box shown just before says why the program ends: it is read first.
  auto open = [this] {
    return std::any_of(boxes_.begin(), boxes_.end(), [](const QPointer<QMessageBox>& b) {
      return !b.isNull() && b->isVisible();
    });
  };
  while (open()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  std::_Exit(EXIT_FAILURE);
}

bool QtToolkit::RunTimerEnabled() const { return runTimer_.isActive(); }

void QtToolkit::SetRunTimerEnabled(bool enabled) {
  if (enabled) {
    if (!runTimer_.isActive() && !shutdown_) runTimer_.start();
  } else {
    runTimer_.stop();
  }
}

void QtToolkit::RequestShutdown() {
  shutdown_ = true;
  runTimer_.stop();
}

}  // namespace marlu
