// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A temporary program folder with a DEF.INI, a toolkit that records messages instead of showing
// them, and the window built on both.

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt_toolkit.h"
#include "shell/window/form1.h"
#include "support/build_paths.h"

namespace marlu::testing {

class RecordingToolkit : public QtToolkit {
 public:
  std::vector<std::string> messages;
  bool ended = false;
  // Runs before each round of event processing that the program asks for, such as the one
  // between two frames of a motion.
  std::function<void()> beforeEvents;
  // Runs after each such round.
  std::function<void()> afterEvents;
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  // As on a screen: the box is shown (here: recorded) beside what the standard error is told.
  void ShowBoxOnly(std::string_view text) override { messages.emplace_back(text); }
  void EndProgram() override { ended = true; }
  void ProcessEvents() override {
    if (beforeEvents) beforeEvents();
    QtToolkit::ProcessEvents();
    if (afterEvents) afterEvents();
  }
};

// The sample DEF.INI that ships with the program.
inline std::string SampleDefIni() {
  QFile f(QString::fromUtf8(kSourceDir) + QStringLiteral("/data/DEF.INI"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

class ProgramFolder {
 public:
  QTemporaryDir dir;

  std::string Path() const { return dir.path().toStdString(); }
  std::string File(const std::string& name) const { return Path() + "/" + name; }

  void Write(const std::string& name, const std::string& bytes) const {
    QFile f(QString::fromStdString(File(name)));
    if (f.open(QIODevice::WriteOnly)) f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }

  std::string Read(const std::string& name) const {
    QFile f(QString::fromStdString(File(name)));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
  }
};

// A started window: the program folder holds `defIni` (the sample when empty).
struct StartedWindow {
  ProgramFolder folder;
  RecordingToolkit toolkit;
  std::unique_ptr<Form1> form;
  bool loaded = false;

  explicit StartedWindow(const std::string& defIni = SampleDefIni(), bool writeIni = true) {
    if (writeIni) folder.Write("DEF.INI", defIni);
    form = std::make_unique<Form1>(toolkit, folder.Path());
    loaded = form->Form_Load();
  }

  // Where channel `n` stands now.
  int Pos(int n) const { return form->Robot().table.CurrentPos[n]; }
};

}  // namespace marlu::testing
