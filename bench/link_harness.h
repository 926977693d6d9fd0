// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the link tools share: the window on a temporary program folder with its link on a
// pseudo-terminal as COM3, a peer thread that plays the controlling program and reaches into the
// window's thread only through queued calls, and the small statistics the tools print.

#include <time.h>
#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "shell/window/form1.h"
#include "support/on_gui.h"
#include "support/pose_lines.h"
#include "support/program_folder.h"
#include "support/pty_pair.h"

namespace marlu::bench {

using testing::IsMoving;
using testing::IsStanding;
using testing::kReply;
using testing::OnGui;
using testing::Standing;
using testing::WellFormed;

using Clock = std::chrono::steady_clock;

// Qt's offscreen platform unless the caller chose one; before the application is made.
inline void PreferOffscreen() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs `body` on a peer thread while this thread runs the application's event loop, which ends
// once the body has returned.
template <class Body>
void RunPeer(QCoreApplication& app, Body&& body) {
  std::thread peer([&app, &body] {
    body();
    QMetaObject::invokeMethod(
        &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  });
  app.exec();
  peer.join();
}

// Milliseconds from `t0` to `t1`.
inline double MsBetween(Clock::time_point t0, Clock::time_point t1) {
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

inline double MsSince(Clock::time_point t0) { return MsBetween(t0, Clock::now()); }

inline void SleepMs(double ms) {
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

// Process CPU time of all threads, in seconds.
inline double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// CPU time of the calling thread, in seconds.
inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// CPU seconds (user and system) that process `pid` has used so far, from /proc; -1 when unknown.
inline double ProcessCpuSeconds(long pid) {
  if (pid <= 0) return -1;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name, which is in parentheses and may hold blanks; utime and stime
  // are the 14th and 15th.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atof(field.c_str());
    if (i == 15) stime = std::atof(field.c_str());
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The process's CPU time over `seconds` of wall time, as a share of one core.
inline double CpuShareOver(double seconds) {
  const double c0 = CpuSeconds();
  const auto t0 = Clock::now();
  SleepMs(seconds * 1000);
  return (CpuSeconds() - c0) / (MsSince(t0) / 1000);
}

struct Figures {
  double median = 0;
  double p99 = 0;
  double max = 0;
};

inline Figures Summarise(std::vector<double> v) {
  Figures f;
  if (v.empty()) return f;
  std::sort(v.begin(), v.end());
  f.median = v[v.size() / 2];
  f.p99 = v[std::min(v.size() - 1, (v.size() * 99 + 99) / 100 - 1)];
  f.max = v.back();
  return f;
}

// The window remembers choices across runs; the tools' windows get a folder of their own for them,
// so they neither read nor change the user's.
struct ApartSettings {
  QTemporaryDir dir;
  ApartSettings() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path()); }
};

// The window started on the sample DEF.INI, shown as the program shows it, with a cable whose
// slave end is COM3 in its folder.
struct LinkedWindow {
  ApartSettings settings;
  testing::StartedWindow w;
  Form1& f = *w.form;
  std::unique_ptr<testing::PtyPair> pty;

  bool Ok() const { return w.loaded && pty && pty->Ok(); }

  // Ok(); otherwise says on stderr, as `tool`, that it did not start.
  bool Started(const char* tool) const {
    if (Ok()) return true;
    std::fprintf(stderr, "%s: the window or the pseudo-terminal did not start\n", tool);
    return false;
  }

  LinkedWindow() {
    Replug();
    f.show();
    QCoreApplication::processEvents();
  }

  // A new cable in place of the old one, as COM3.
  bool Replug() {
    pty = std::make_unique<testing::PtyPair>();
    return pty->Ok() && pty->LinkAs(w.folder.Path(), 3);
  }

  // The user chooses "COM3" in the port list; the link runs in the window's thread until it ends.
  // A choice while the robot moves is ignored, so the user waits for it to stand. Called from the
  // peer thread; returns once the port is open (false when it did not open).
  bool StartLink() {
    for (int tries = 0; tries < 200; ++tries) {
      const bool chosen = OnGui(&f, [this] {
        if (w.toolkit.RunTimerEnabled()) return false;
        f.Com->setCurrentIndex(2);
        emit f.Com->activated(2);
        return true;
      });
      if (!chosen) {
        SleepMs(50);
        continue;
      }
      for (int i = 0; i < 400; ++i) {
        if (OnGui(&f, [this] { return f.Port().IsComOpen(); })) return true;
        SleepMs(5);
      }
      return false;
    }
    return false;
  }

  // The user presses the end-of-link button. Called from the peer thread.
  void EndLink() {
    OnGui(&f, [this] {
      if (!f.ComBtn->isHidden()) f.ComBtn->click();
    });
  }

  // Sends `bytes` and returns what comes back within `waitMs`, up to one reply.
  std::string Ask(const std::string& bytes, int waitMs = 5000) {
    if (!pty->Write(bytes)) return {};
    return pty->Read(kReply, waitMs);
  }

  // Asks for the status every 100 ms until the robot is idle; returns the last reply.
  std::string WaitIdle(int maxQueries = 100) {
    std::string reply;
    for (int i = 0; i < maxQueries; ++i) {
      reply = Ask("\n");
      if (IsStanding(reply)) break;
      SleepMs(100);
    }
    return reply;
  }
};

}  // namespace marlu::bench
