// SPDX-License-Identifier: GPL-3.0-or-later
// The README's picture of the motion editor, made from the real program: the window on the sample
// DEF.INI, the editor on a small motion (raise the right arm, wave it in a loop with a stop exit,
// lower it), two channels plotted, and the figure standing in the pose of the selected row.
//
//   QT_QPA_PLATFORM=offscreen ./editor_screenshot_tool [FOLDER]      (FOLDER defaults to ".")
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <string>

#include "common/numtext.h"
#include "shell/editor/motion_editor.h"
#include "support/program_folder.h"

namespace marlu::bench {
namespace {

// A row with every channel at home (0x80) but `changes` (channel letter and value).
std::string Row(int time, std::initializer_list<std::pair<char, int>> changes, const char* tail) {
  std::string row = "@";
  AppendHex2(row, time, true);
  for (int n = 1; n <= kChannels; ++n) {
    int v = 0x80;
    for (const auto& [letter, value] : changes) {
      if (letter == ChannelLetter(n)) v = value;
    }
    row.push_back(ChannelLetter(n));
    AppendHex2(row, v, true);
  }
  return row + tail + "\r\n";
}

std::string WaveFile() {
  return Row(0x20, {}, ",+01!00") + Row(0x30, {{'R', 0x30}, {'T', 0x80}}, ",+01!00") +
         Row(0x10, {{'R', 0x30}, {'T', 0xB0}}, ",+01!04") +
         Row(0x04, {{'R', 0x30}, {'T', 0x50}}, ",-01!00") + Row(0x30, {}, ",+00!00");
}

// Lets the window's events run for `ms`.
void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace
}  // namespace marlu::bench

int main(int argc, char** argv) {
  using namespace marlu;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  testing::StartedWindow w;
  if (!w.loaded) {
    std::fprintf(stderr, "editor_screenshot_tool: the window did not start\n");
    return 2;
  }
  Form1& f = *w.form;
  f.show();
  w.folder.Write("wave.txt", bench::WaveFile());
  f.Editor_Open(w.folder.File("wave.txt"));
  MotionEditor& e = *f.Editor();
  e.resize(1180, 640);
  // Channels R and T plotted, row 02 (the arm up, the hand out) selected and tried.
  MotionTableModel& m = e.Model();
  const int r = MotionTableModel::kFirstChannelCol + ('R' - 'A');
  const int t = MotionTableModel::kFirstChannelCol + ('T' - 'A');
  e.Table->setCurrentIndex(m.index(2, t));
  auto* sel = e.Table->selectionModel();
  sel->select(QItemSelection(m.index(0, r), m.index(m.rowCount() - 1, r)),
              QItemSelectionModel::ClearAndSelect);
  sel->select(QItemSelection(m.index(0, t), m.index(m.rowCount() - 1, t)),
              QItemSelectionModel::Select);
  e.Refresh();
  e.PlayRow(2);
  while (w.toolkit.RunTimerEnabled()) bench::Wait(10);
  e.ShowStatus(QString::fromUtf8("行 02 を再生"));
  bench::Wait(50);

  const QImage editor = e.grab().toImage();
  const QImage window = f.grab().toImage();
  QImage both(editor.width() + window.width() + 12, std::max(editor.height(), window.height()),
              QImage::Format_RGB32);
  both.fill(QColor(48, 48, 48));
  {
    QPainter p(&both);
    p.drawImage(0, 0, editor);
    p.drawImage(editor.width() + 12, 0, window);
  }
  const QString path = QDir(folder).filePath(QStringLiteral("editor.png"));
  const bool saved = QDir().mkpath(folder) && both.save(path, "PNG");
  std::printf("%s %s (%d x %d)\n", saved ? "wrote" : "could not write", qPrintable(path),
              both.width(), both.height());
  return saved ? 0 : 1;
}
