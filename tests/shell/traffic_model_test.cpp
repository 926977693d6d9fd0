// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor's list model, fed from the traffic rings in batches.
#include "shell/monitor/traffic_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <string>

#include "link/link_traffic.h"
#include "support/link_events.h"

namespace marlu {
namespace {

using testing::Event;
using testing::Received;
using testing::Replied;

// Feeds `count` records with times from `first` on and hands them to the model.
TrafficModel::Batch Feed(LinkTraffic& t, TrafficModel& m, std::uint32_t first,
                         std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) t.Record(Received(first + i, "\n", LineFate::Query));
  return m.Take(t.Waiting());
}

TEST(TrafficModel, BatchesAppendAndTheOldestDropAtTheBound) {
  LinkTraffic t;
  TrafficModel m;
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
  QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
  const int cap = static_cast<int>(LinkTraffic::kCapacity);

  struct Step {
    std::uint32_t count;
    int dropped, added;
    bool reset;
    int rows;
  } steps[] = {
      {0, 0, 0, false, 0},                                // nothing new: no signal at all
      {1500, 0, 1500, false, 1500},                       // appended
      {700, 200, 700, false, cap},                        // the 200 oldest make room
      {1, 1, 1, false, cap},                              // one in, one out
      {LinkTraffic::kCapacity + 5, cap, cap, true, cap},  // more than the list holds: replaced
  };
  std::uint32_t next = 0;
  int removals = 0, insertions = 0, resets = 0;
  for (const Step& s : steps) {
    const TrafficModel::Batch b = Feed(t, m, next, s.count);
    next += s.count;
    EXPECT_EQ(b.dropped, s.dropped) << s.count;
    EXPECT_EQ(b.added, s.added) << s.count;
    EXPECT_EQ(b.reset, s.reset) << s.count;
    ASSERT_EQ(m.rowCount(), s.rows) << s.count;
    EXPECT_EQ(t.Waiting().Size(), 0u);
    // The newest record is last, and the rows run in order.
    if (s.rows > 0) {
      EXPECT_EQ(m.Record(s.rows - 1).ms, next - 1);
      EXPECT_EQ(m.Record(0).ms, next - static_cast<std::uint32_t>(s.rows));
    }
    removals += s.dropped > 0 && !s.reset;
    insertions += s.added > 0 && !s.reset;
    resets += s.reset;
  }
  EXPECT_EQ(removed.count(), removals);
  EXPECT_EQ(inserted.count(), insertions);
  EXPECT_EQ(reset.count(), resets);
  const QModelIndex last = m.index(cap - 1, TrafficModel::kTime);
  EXPECT_EQ(m.data(last, Qt::DisplayRole).toString(), QString::number(next - 1));
  m.Clear();
  EXPECT_EQ(m.rowCount(), 0);
}

TEST(TrafficModel, RowsTextIsTheSelectedRecordsInListOrder) {
  LinkTraffic t;
  TrafficModel m;
  t.Record(Event(LinkEvent::Kind::Opened, 100, "COM3"));
  t.Record(Received(110, "\n", LineFate::Query));
  t.Record(Replied(111, "A80#808080\r\n", false));
  m.Take(t.Waiting());
  EXPECT_EQ(m.RowsText({2, 0, 2, 7}).toStdString(),
            "0\t開始\t\tCOM3\n"
            "11\t送信\t\tA80#808080\\r\\n\n");
  EXPECT_EQ(m.RowsText({}), QString());
}

}  // namespace
}  // namespace marlu
