// SPDX-License-Identifier: GPL-3.0-or-later
// What the motion editor costs on a 256-row file: one cell edited with the table, the plot, the
// figure preview and the posture checks brought up to date and painted (BM_EditOneCell), and a
// file opened with its table and plot shown (BM_OpenFile), then with every row checked too
// (BM_OpenFileChecked); one step of a scrub along the timeline (BM_ScrubOneStep). The window runs
// on Qt's offscreen platform; run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <string>

#include "analysis/editor_checks.h"
#include "common/numtext.h"
#include "platform/qt_text_files.h"
#include "platform/qt_toolkit.h"
#include "shell/editor/figure_preview.h"
#include "shell/editor/motion_editor.h"
#include "shell/editor/motion_plot.h"

namespace marlu {
namespace {

// 256 rows of a slow walk: every channel on its own wave, a loop over the last 64 rows with an
// exit, times from 0x08 to 0x27.
std::string WalkFile() {
  std::string text;
  for (int r = 0; r < 256; ++r) {
    text += "@";
    AppendHex2(text, 0x08 + r % 32, true);
    for (int n = 1; n <= kChannels; ++n) {
      text.push_back(ChannelLetter(n));
      const int v =
          n > 22 ? 0x80 : 0x80 + static_cast<int>(std::lround(20 * std::sin(r * 0.2 + n)));
      AppendHex2(text, v, true);
    }
    text += r == 255 ? ",-63!00\r\n" : r == 200 ? ",+01!FF\r\n" : ",+01!00\r\n";
  }
  return text;
}

struct Editor {
  QTemporaryDir dir;
  QtToolkit toolkit;
  QtTextFiles files{dir.path().toStdString()};
  ChannelTable table;
  MotionEditor* editor = nullptr;
  std::string path;

  Editor() {
    for (int n = 1; n <= kChannels; ++n) {
      table.NeutralPos[n] = 0x80;
      table.CurrentPos[n] = 0x80;
    }
    path = files.InProgramFolder("walk.txt");
    files.WriteReplacing(path, WalkFile());
    MotionEditorHost host{toolkit,
                          files,
                          table,
                          {},
                          [](std::string&) {},
                          [](const MotionTable&, int) {},
                          [] {},
                          [] { return false; },
                          files.ProgramFolder(),
                          [] { return std::string(); },
                          [](bool) {},
                          [] { return PlayerRow{}; },
                          [](int, const std::string&) {},
                          {}};
    editor = new MotionEditor(std::move(host));
    editor->SetChecker(PostureRowChecker(
        std::make_shared<const PostureModel>(RobotDescription{}, table.NeutralPos)));
    editor->show();
  }
  ~Editor() { delete editor; }

  // What the user sees, painted now.
  void Paint() {
    editor->Table->viewport()->repaint();
    editor->Plot->viewport()->repaint();
    editor->Preview->repaint();
  }
};

void BM_EditOneCell(benchmark::State& state) {
  Editor e;
  e.editor->OpenPath(e.path);
  // Three channels plotted, as a user looking at one leg would.
  e.editor->Table->selectionModel()->select(
      QItemSelection(e.editor->Model().index(0, 2), e.editor->Model().index(255, 4)),
      QItemSelectionModel::ClearAndSelect);
  // The edited row is the current one: the figure preview follows every value typed.
  e.editor->Table->selectionModel()->setCurrentIndex(e.editor->Model().index(128, 3),
                                                     QItemSelectionModel::NoUpdate);
  e.editor->Refresh();
  e.Paint();
  int k = 0;
  for (auto _ : state) {
    const QModelIndex cell = e.editor->Model().index(128, 3);
    e.editor->Model().setData(cell, (++k % 2) ? QStringLiteral("90") : QStringLiteral("70"),
                              Qt::EditRole);
    e.editor->Refresh();
    e.Paint();
  }
  state.counters["rows"] = e.editor->Model().rowCount();
}
BENCHMARK(BM_EditOneCell)->Unit(benchmark::kMillisecond);

// A drag along the timeline: each step moves the scrub line and draws the figure preview at that
// moment, as the pointer does at the display's rate (the step as the plot hands it on).
void BM_ScrubOneStep(benchmark::State& state) {
  Editor e;
  e.editor->OpenPath(e.path);
  e.editor->Table->selectionModel()->select(
      QItemSelection(e.editor->Model().index(0, 2), e.editor->Model().index(255, 4)),
      QItemSelectionModel::ClearAndSelect);
  e.editor->Refresh();
  MotionPlot& plot = *e.editor->Plot;
  const double end = plot.ViewEnd();
  double ms = 0;
  for (auto _ : state) {
    ms = ms + 37 > end ? 0 : ms + 37;
    plot.SetScrub(ms);
    emit plot.scrubbed(ms);
    plot.viewport()->repaint();
    e.editor->Preview->repaint();
  }
}
BENCHMARK(BM_ScrubOneStep)->Unit(benchmark::kMillisecond);

void BM_OpenFile(benchmark::State& state) {
  Editor e;
  for (auto _ : state) {
    e.editor->OpenPath(e.path);
    e.Paint();
  }
}
BENCHMARK(BM_OpenFile)->Unit(benchmark::kMillisecond);

void BM_OpenFileChecked(benchmark::State& state) {
  Editor e;
  for (auto _ : state) {
    e.editor->OpenPath(e.path);
    e.editor->Refresh();
    e.Paint();
  }
}
BENCHMARK(BM_OpenFileChecked)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace marlu

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
