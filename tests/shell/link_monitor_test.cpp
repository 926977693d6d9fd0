// SPDX-License-Identifier: GPL-3.0-or-later
// The link monitor on the real window: a controlling program on the other end of a real
// pseudo-terminal talks to the simulator on COM3 while the monitor looks on.
#include "shell/monitor/link_monitor.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#include "common/numtext.h"
#include "common/visible_bytes.h"
#include "support/link_peers.h"
#include "support/pose_lines.h"
#include "support/program_folder.h"
#include "support/pty_pair.h"
#include "support/shown_window.h"

namespace marlu {
namespace {

using testing::Ask;
using testing::kReply;
using testing::WaitStanding;
constexpr int kCap = static_cast<int>(LinkTraffic::kCapacity);

QString Cell(LinkMonitor& m, int row, int column) {
  return m.Traffic().data(m.Traffic().index(row, column), Qt::DisplayRole).toString();
}

QString ChannelCell(LinkMonitor& m, int row, int column) {
  return m.Channels().data(m.Channels().index(row, column), Qt::DisplayRole).toString();
}

class LinkMonitorTest : public testing::ShownWindowTest {
 protected:
  explicit LinkMonitorTest(const std::string& ini = testing::SampleDefIni())
      : ShownWindowTest(ini) {}

  testing::PtyPair pty;

  void SetUp() override {
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(pty.LinkAs(w.folder.Path(), 3));
    ShownWindowTest::SetUp();
  }

  LinkMonitor& OpenMonitor() {
    f.Monitor_Open();
    EXPECT_NE(f.Monitor(), nullptr);
    return *f.Monitor();
  }

  // The controlling program `peer` on COM3 while the window's thread serves the link.
  void WithLink(const std::function<void()>& peer) { testing::ServeLink(f, peer); }
};

TEST_F(LinkMonitorTest, RecordsInOrderWithWhatBecameOfEachLine) {
  LinkMonitor& m = OpenMonitor();
  const std::string pose = testing::UniformPoseLine("40", 0x20) + "\r\n";  // 1024 ms
  const std::string second = testing::UniformPoseLine("01", 0x60) + "\n";
  std::string lastReply;
  const auto t0 = std::chrono::steady_clock::now();
  WithLink([&] {
    Ask(pty, "\n");
    Ask(pty, pose);
    // Taken 80 ms after the reply at the earliest, well inside the motion.
    Ask(pty, second);
    lastReply = WaitStanding(pty);
  });
  const auto wallMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  ASSERT_EQ(lastReply.substr(0, 6), "A20B20");
  m.Refresh();
  // The link's own records; what the posture checks found about the pose comes in rows of their
  // own (posture_check_test.cpp).
  std::vector<int> link;
  for (int r = 0; r < m.Traffic().rowCount(); ++r) {
    if (m.Traffic().Record(r).kind != LinkRecord::Kind::Finding) link.push_back(r);
  }
  auto cell = [&](int i, int column) { return Cell(m, link[static_cast<std::size_t>(i)], column); };

  struct Row {
    const char* direction;
    std::string line;
    const char* fate;
  } expected[] = {
      {"開始", "COM3", ""},
      {"受信", "\\n", "状態の問い合わせ"},
      {"送信", VisibleBytes(testing::Standing(0x80)), ""},
      {"受信", VisibleBytes(pose), "受付（動作時間 1024 ms）"},
      {"送信", "a80b80", "動作中"},
      {"受信", VisibleBytes(second), "動作中のため破棄"},
      {"送信", "a", "動作中"},
  };
  const int rows = static_cast<int>(link.size());
  ASSERT_GE(rows, static_cast<int>(std::size(expected)) + 3);
  for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
    EXPECT_EQ(cell(i, TrafficModel::kDirection).toStdString(), expected[i].direction) << i;
    EXPECT_TRUE(cell(i, TrafficModel::kLine).toStdString().starts_with(expected[i].line))
        << i << ": " << cell(i, TrafficModel::kLine).toStdString();
    EXPECT_EQ(cell(i, TrafficModel::kFate).toStdString(), expected[i].fate) << i;
  }
  EXPECT_EQ(cell(0, TrafficModel::kTime), "0");
  // The queries until the robot stood: each a query and its reply, the last one upper case.
  for (int i = static_cast<int>(std::size(expected)); i < rows - 1; i += 2) {
    EXPECT_EQ(cell(i, TrafficModel::kFate).toStdString(), "状態の問い合わせ") << i;
    EXPECT_EQ(cell(i + 1, TrafficModel::kDirection).toStdString(), "送信") << i;
  }
  EXPECT_EQ(cell(rows - 2, TrafficModel::kLine).toStdString(), VisibleBytes(lastReply));
  EXPECT_EQ(cell(rows - 2, TrafficModel::kFate), "");
  EXPECT_EQ(cell(rows - 1, TrafficModel::kDirection).toStdString(), "終了");
  // Times since the open, never going back.
  std::uint32_t before = 0;
  for (int i = 0; i < rows; ++i) {
    EXPECT_GE(m.Traffic().Record(link[static_cast<std::size_t>(i)]).ms, before) << i;
    before = m.Traffic().Record(link[static_cast<std::size_t>(i)]).ms;
  }
  EXPECT_LE(before, wallMs) << "times count from the open";
}

TEST_F(LinkMonitorTest, FloodKeepsTheNewest2000) {
  LinkMonitor& m = OpenMonitor();
  QAbstractItemModelTester tester(&m.Traffic(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  int most = 0;
  QObject::connect(&m.Traffic(), &QAbstractItemModel::rowsInserted,
                   [&] { most = std::max(most, m.Traffic().rowCount()); });
  // Batches of 100 queries, well below the 256 bytes that one read of the port takes: 1,250
  // queries give 2,500 records after the open.
  constexpr int kBatches = 12;
  constexpr int kBatch = 100;
  int replies = 0;
  auto flood = [&](int batches) {
    for (int b = 0; b < batches; ++b) {
      pty.Write(std::string(kBatch, '\n'));
      replies += static_cast<int>(pty.Read(kBatch * kReply, 10000).size() / kReply);
    }
  };
  WithLink([&] { flood(kBatches); });
  ASSERT_EQ(replies, kBatches * kBatch);
  m.Refresh();
  EXPECT_LE(most, kCap);
  ASSERT_EQ(m.Traffic().rowCount(), kCap);
  // Opened, 1,200 queries and their replies, Closed: the oldest 402 dropped, so the list starts
  // with the reply to query 201.
  EXPECT_EQ(Cell(m, kCap - 1, TrafficModel::kDirection).toStdString(), "終了");
  for (int i = 0; i < kCap - 1; ++i) {
    ASSERT_EQ(Cell(m, i, TrafficModel::kDirection).toStdString(), i % 2 == 0 ? "送信" : "受信")
        << i;
  }

  // While the monitor is hidden nothing is taken into the list; the records wait, bounded.
  m.hide();
  const std::uint64_t count = f.Traffic().Count();
  const std::uint32_t last = m.Traffic().Record(kCap - 1).ms;
  WithLink([&] { flood(kBatches); });
  EXPECT_EQ(f.Traffic().Count(), count + 2 + 2 * kBatches * kBatch);
  EXPECT_EQ(f.Traffic().Waiting().Size(), LinkTraffic::kCapacity);
  ASSERT_EQ(m.Traffic().rowCount(), kCap);
  EXPECT_EQ(m.Traffic().Record(kCap - 1).ms, last) << "the list stood still";
  f.Monitor_Open();
  EXPECT_TRUE(m.isVisible());
  ASSERT_EQ(m.Traffic().rowCount(), kCap);
  EXPECT_EQ(Cell(m, 0, TrafficModel::kDirection).toStdString(), "送信");
  EXPECT_EQ(Cell(m, 0, TrafficModel::kFate).toStdString(), "");
  EXPECT_EQ(Cell(m, kCap - 1, TrafficModel::kDirection).toStdString(), "終了");
  EXPECT_EQ(Cell(m, kCap - 2, TrafficModel::kDirection).toStdString(), "送信");
  EXPECT_EQ(f.Traffic().Waiting().Size(), 0u);
}

// Between two frames of a motion the window's events take time that the motion's clock does not
// count; the monitor's looks must not fall there but into the frames' waits for their display
// slots, which the clock counts. A slow display (a frame every 50 ms) leaves every frame a wait.
TEST_F(LinkMonitorTest, WhileTheRobotMovesItLooksFromTheFramesOnly) {
  LinkMonitor& m = OpenMonitor();
  f.Engine().Pacer().SetIntervalMs(50);
  QString before;
  std::uint32_t lookedBefore = 0;
  std::vector<QString> seen;
  int betweenFrames = 0;
  w.toolkit.beforeEvents = [&] {
    if (!w.toolkit.RunTimerEnabled()) return;
    before = ChannelCell(m, 0, ChannelModel::kCurrent);
    lookedBefore = m.LookedMs();
    if (seen.empty() || seen.back() != before) seen.push_back(before);
  };
  w.toolkit.afterEvents = [&] {
    // A frame that overran its display slot had no wait to look from; only then may the timer
    // look between frames, two of its periods after the last look.
    if (w.toolkit.RunTimerEnabled() && ChannelCell(m, 0, ChannelModel::kCurrent) != before &&
        m.LookedMs() - lookedBefore < 2 * LinkMonitor::kRefreshMs) {
      ++betweenFrames;
    }
  };
  std::string reply;
  WithLink([&] {
    Ask(pty, testing::UniformPoseLine("40", 0x30) + "\r\n");  // 768 ms
    reply = WaitStanding(pty);
  });
  w.toolkit.beforeEvents = nullptr;
  w.toolkit.afterEvents = nullptr;
  ASSERT_EQ(reply.size(), kReply);
  ASSERT_EQ(reply[0], 'A');
  EXPECT_EQ(betweenFrames, 0) << "a look between frames lengthens the motion";
  EXPECT_GE(seen.size(), 5u) << "the positions shown follow the motion";
  m.Refresh();
  EXPECT_FALSE(m.LookFromFrame()) << "a look has just been made";
  m.hide();
  EXPECT_FALSE(m.LookFromFrame()) << "nobody looks at a hidden monitor";
}

// Channel 2's line has no name; channel 5 is reversed with a trim of 3.
std::string NamedIni() {
  std::string ini = "h\r\nh\r\nh\r\n";
  for (int n = 1; n <= 24; ++n) {
    if (n == 2) {
      ini += "0,B,80,0,,,\r\n";
    } else if (n == 5) {
      ini += "1,E,80,3,,,,name5\r\n";
    } else {
      ini += "0,X,80,0,,,,name" + std::to_string(n) + "\r\n";
    }
  }
  return ini;
}

class LinkMonitorChannelsTest : public LinkMonitorTest {
 protected:
  LinkMonitorChannelsTest() : LinkMonitorTest(NamedIni()) {}
};

TEST_F(LinkMonitorChannelsTest, ChannelListShowsWhatTheReplySays) {
  LinkMonitor& m = OpenMonitor();
  // Every channel to its own position, channel 24 past the middle.
  std::string pose = "@01";
  for (int n = 1; n <= 24; ++n) {
    pose.push_back(ChannelLetter(n));
    AppendHex2(pose, 0x11 + 9 * n, true);
  }
  std::string reply;
  WithLink([&] {
    Ask(pty, pose + "\r\n");
    reply = WaitStanding(pty);
  });
  ASSERT_EQ(reply.size(), kReply);
  m.Refresh();
  ASSERT_EQ(m.Channels().rowCount(), 24);
  const ChannelTable& t = f.Robot().table;
  for (int n = 1; n <= 24; ++n) {
    const int row = n - 1;
    const std::string field = reply.substr(3 * (n - 1), 3);
    EXPECT_EQ(ChannelCell(m, row, ChannelModel::kLetter).toStdString(), field.substr(0, 1));
    // "value (hex)": the hex is the reply's field, the value what it stands for.
    const int value = std::stoi(field.substr(1), nullptr, 16);
    EXPECT_EQ(ChannelCell(m, row, ChannelModel::kCurrent).toStdString(),
              std::to_string(value) + " (" + field.substr(1) + ")")
        << n;
    EXPECT_EQ(ChannelCell(m, row, ChannelModel::kTarget),
              ChannelCell(m, row, ChannelModel::kCurrent))
        << "the motion has reached its target";
    EXPECT_EQ(ChannelCell(m, row, ChannelModel::kLogical),
              PositionText(t.LogicalFromServo(n, value), true));
  }
  EXPECT_EQ(ChannelCell(m, 0, ChannelModel::kName), "name1");
  EXPECT_EQ(ChannelCell(m, 1, ChannelModel::kName), "") << "no name, and none moved up";
  EXPECT_EQ(ChannelCell(m, 2, ChannelModel::kName), "name3");
  EXPECT_EQ(ChannelCell(m, 4, ChannelModel::kDirection), QString::fromUtf8("逆"));
  EXPECT_EQ(ChannelCell(m, 4, ChannelModel::kTrim), "3");
  EXPECT_EQ(ChannelCell(m, 3, ChannelModel::kDirection), QString::fromUtf8("正"));
  // Channel 5 stands at 0x3E = 62: reversed with trim 3 that is logical |62 - 3 - 255| = 196.
  EXPECT_EQ(ChannelCell(m, 4, ChannelModel::kLogical), "196 (C4)");

  // A channel moved by hand shows at the next refresh, and only then.
  f.Robot().table.CurrentPos[3] = 300;
  EXPECT_NE(ChannelCell(m, 2, ChannelModel::kCurrent), "300 (2c)");
  EXPECT_TRUE(m.Refresh());
  EXPECT_EQ(ChannelCell(m, 2, ChannelModel::kCurrent), "300 (2c)");
  EXPECT_FALSE(m.Refresh()) << "nothing changed since";
}

// Records fed as the link's listener gets them, without a link.
void FeedQueries(LinkTraffic& t, int count, std::uint32_t from = 0) {
  const std::string line = "\n";
  for (int i = 0; i < count; ++i) {
    LinkEvent e;
    e.kind = LinkEvent::Kind::Received;
    e.ms = from + static_cast<std::uint32_t>(i);
    e.text = line;
    t.Record(e);
  }
}

TEST_F(LinkMonitorTest, EmptyButUsableWithoutALinkAndOpenedByF2OrTheMenu) {
  ASSERT_EQ(f.Monitor(), nullptr);
  QList<QAction*> entries = f.DrawingMenu->actions();
  ASSERT_GE(entries.size(), 2);
  EXPECT_EQ(entries[0]->text(), QString::fromUtf8("通信モニタ"));
  EXPECT_EQ(entries[0]->shortcut(), QKeySequence(Qt::Key_F2));
  EXPECT_TRUE(entries.contains(f.SavePictureAct));
  EXPECT_EQ(f.SavePictureAct->text(), QString::fromUtf8("画像を保存"));

  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  QTest::keyClick(&f, Qt::Key_F2);
  ASSERT_NE(f.Monitor(), nullptr);
  LinkMonitor& m = *f.Monitor();
  EXPECT_TRUE(m.isVisible());
  EXPECT_TRUE(m.isWindow());
  EXPECT_EQ(m.windowTitle(), QString::fromUtf8("通信モニタ"));
  EXPECT_EQ(m.Traffic().rowCount(), 0);
  EXPECT_EQ(m.Channels().rowCount(), 24);
  EXPECT_EQ(ChannelCell(m, 20, ChannelModel::kName), QString::fromUtf8("腰"));
  EXPECT_EQ(ChannelCell(m, 0, ChannelModel::kCurrent), "128 (80)");
  EXPECT_TRUE(m.StateLabel->text().startsWith(QString::fromUtf8("通信していません")));
  // The buttons work on the empty list.
  m.ClearBtn->click();
  m.CopyBtn->click();
  m.PauseBtn->click();
  m.PauseBtn->click();
  EXPECT_EQ(m.Traffic().rowCount(), 0);

  // Closed and opened again through the menu entry: the same window, still there.
  m.close();
  EXPECT_FALSE(m.isVisible());
  f.MonitorAct->trigger();
  EXPECT_EQ(f.Monitor(), &m);
  EXPECT_TRUE(m.isVisible());
  // Closing the main window closes it too.
  f.close();
  EXPECT_FALSE(m.isVisible());
}

TEST_F(LinkMonitorTest, PauseClearAndCopy) {
  LinkMonitor& m = OpenMonitor();
  FeedQueries(f.Traffic(), 5);
  m.Refresh();
  ASSERT_EQ(m.Traffic().rowCount(), 5);

  m.PauseBtn->click();
  FeedQueries(f.Traffic(), 3, 100);
  m.Refresh();
  EXPECT_EQ(m.Traffic().rowCount(), 5) << "paused";
  EXPECT_TRUE(m.StateLabel->text().contains(QString::fromUtf8("一時停止中")));
  m.PauseBtn->click();  // going on takes what came meanwhile at once
  EXPECT_EQ(m.Traffic().rowCount(), 8);
  EXPECT_EQ(Cell(m, 7, TrafficModel::kTime), "102");

  // Rows 1 and 6 selected, copied with the button and with the keyboard.
  m.TrafficView->selectionModel()->select(m.Traffic().index(6, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
  m.TrafficView->selectionModel()->select(m.Traffic().index(1, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
  const QString expected =
      QString::fromUtf8("1\t受信\t状態の問い合わせ\t\\n\n101\t受信\t状態の問い合わせ\t\\n\n");
  QGuiApplication::clipboard()->clear();
  m.CopyBtn->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
  QGuiApplication::clipboard()->clear();
  m.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
  m.TrafficView->setFocus();
  QTest::keyClick(m.TrafficView, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

  FeedQueries(f.Traffic(), 2, 200);
  m.ClearBtn->click();
  EXPECT_EQ(m.Traffic().rowCount(), 0);
  EXPECT_FALSE(m.Refresh()) << "what waited went with the clear";
}

TEST_F(LinkMonitorTest, FollowsTheNewestUnlessScrolledUp) {
  LinkMonitor& m = OpenMonitor();
  QScrollBar* bar = m.TrafficView->verticalScrollBar();
  auto topRow = [&] { return m.TrafficView->rowAt(0); };
  auto lastVisible = [&] { return m.TrafficView->rowAt(m.TrafficView->viewport()->height() - 1); };

  FeedQueries(f.Traffic(), 300);
  m.Refresh();
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(lastVisible(), 299) << "the newest record is in view";

  FeedQueries(f.Traffic(), 50, 300);
  m.Refresh();
  QCoreApplication::processEvents();
  EXPECT_EQ(lastVisible(), 349);

  // Scrolled up: new records do not move the view, also when old ones drop above it.
  bar->setValue(100);
  QCoreApplication::processEvents();
  const std::uint32_t shown = m.Traffic().Record(topRow()).ms;
  ASSERT_EQ(shown, 100u);
  FeedQueries(f.Traffic(), 1700, 350);  // 2,050 in all: the 50 oldest drop
  m.Refresh();
  QCoreApplication::processEvents();
  ASSERT_EQ(m.Traffic().rowCount(), kCap);
  EXPECT_EQ(m.Traffic().Record(topRow()).ms, shown) << "the same records stay in view";
  EXPECT_LT(bar->value(), bar->maximum());

  // Back at the bottom, it follows again.
  bar->setValue(bar->maximum());
  FeedQueries(f.Traffic(), 10, 2050);
  m.Refresh();
  QCoreApplication::processEvents();
  EXPECT_EQ(m.Traffic().Record(lastVisible()).ms, 2059u);
}

TEST_F(LinkMonitorTest, ListsPaintTheirTexts) {
  LinkMonitor& m = OpenMonitor();
  LinkEvent e;
  e.kind = LinkEvent::Kind::Received;
  e.ms = 7;
  const std::string longLine(300, 'W');
  e.text = longLine;
  e.fate = LineFate::Busy;
  f.Traffic().Record(e);
  const std::string query = "\n";
  e.text = query;
  e.fate = LineFate::Query;
  f.Traffic().Record(e);
  m.Refresh();
  QTableView* v = m.TrafficView;
  v->setColumnWidth(TrafficModel::kLine, 40);
  v->selectRow(1);
  QCoreApplication::processEvents();
  const QImage img = v->viewport()->grab().toImage();
  const QColor base = v->palette().color(QPalette::Active, QPalette::Base);
  // Pixels of `rect` that are not the background `bg`.
  auto ink = [&](QRect rect, QColor bg) {
    int n = 0;
    rect &= img.rect();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      for (int x = rect.left(); x <= rect.right(); ++x) n += img.pixelColor(x, y) != bg;
    }
    return n;
  };
  auto cell = [&](int row, int column) {
    return v->visualRect(m.Traffic().index(row, column)).adjusted(1, 1, -2, -2);
  };
  // The time stands at the right of its cell.
  const QRect time = cell(0, TrafficModel::kTime);
  EXPECT_GT(ink(time.adjusted(time.width() / 2, 0, 0, 0), base), 10);
  EXPECT_EQ(ink(time.adjusted(0, 0, -time.width() / 2, 0), base), 0);
  EXPECT_GT(ink(cell(0, TrafficModel::kDirection), base), 10);
  EXPECT_GT(ink(cell(0, TrafficModel::kFate), base), 10);
  // A line wider than its cell stays inside it.
  const QRect line = v->visualRect(m.Traffic().index(0, TrafficModel::kLine));
  EXPECT_GT(ink(line.adjusted(1, 1, -2, -2), base), 10);
  const QRect beyond(line.right() + 2, line.top() + 1, img.width() - line.right() - 2,
                     line.height() - 2);
  ASSERT_GT(beyond.width(), 20);
  EXPECT_EQ(ink(beyond, base), 0);
  // The selected row on the highlight, its text in another colour.
  const QRect fate = cell(1, TrafficModel::kFate);
  const QColor highlight = img.pixelColor(fate.right(), fate.center().y());
  EXPECT_NE(highlight, base);
  EXPECT_GT(ink(fate, highlight), 10);
}

// A finding stands out on the colour its model gives it, in every column, also when not selected.
TEST_F(LinkMonitorTest, AFindingRowIsPaintedOnItsBackground) {
  LinkMonitor& m = OpenMonitor();
  LinkEvent e;
  e.kind = LinkEvent::Kind::Received;
  e.ms = 3;
  const std::string query = "\n";
  e.text = query;
  e.fate = LineFate::Query;
  f.Traffic().Record(e);
  f.Traffic().RecordFinding(4, "速度超過：G 485°/s");
  m.Refresh();
  QTableView* v = m.TrafficView;
  v->clearSelection();
  QCoreApplication::processEvents();
  const int finding = m.Traffic().rowCount() - 1;
  ASSERT_EQ(m.Traffic().Record(finding).kind, LinkRecord::Kind::Finding);
  const QVariant brush =
      m.Traffic().data(m.Traffic().index(finding, TrafficModel::kLine), Qt::BackgroundRole);
  ASSERT_TRUE(brush.canConvert<QBrush>());
  const QColor amber = brush.value<QBrush>().color();
  const QColor base = v->palette().color(QPalette::Active, QPalette::Base);
  ASSERT_NE(amber, base);
  const QImage img = v->viewport()->grab().toImage();
  for (int column = 0; column < m.Traffic().columnCount(); ++column) {
    SCOPED_TRACE(column);
    // A corner of the cell, clear of the grid and the text.
    const QRect cell = v->visualRect(m.Traffic().index(finding, column));
    ASSERT_TRUE(img.rect().contains(cell.topLeft() + QPoint(2, 2)));
    EXPECT_EQ(img.pixelColor(cell.topLeft() + QPoint(2, 2)), amber);
    const QRect plain = v->visualRect(m.Traffic().index(finding - 1, column));
    EXPECT_EQ(img.pixelColor(plain.topLeft() + QPoint(2, 2)), base);
  }
}

}  // namespace
}  // namespace marlu
