// The monitor's record keeping: the fixed rings, the records made from link events, the texts they
// are shown with, and the list model fed from them in batches.
#include "link/link_traffic.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <string>

#include "shell/traffic_model.h"

namespace marlu {
namespace {

LinkEvent Event(LinkEvent::Kind kind, std::uint32_t ms, std::string_view text = {}) {
  LinkEvent e;
  e.kind = kind;
  e.ms = ms;
  e.text = text;
  return e;
}

LinkEvent Received(std::uint32_t ms, std::string_view text, LineFate fate,
                   std::int32_t motionMs = 0) {
  LinkEvent e = Event(LinkEvent::Kind::Received, ms, text);
  e.fate = fate;
  e.motionMs = motionMs;
  return e;
}

LinkEvent Replied(std::uint32_t ms, std::string_view text, bool busy) {
  LinkEvent e = Event(LinkEvent::Kind::Replied, ms, text);
  e.busy = busy;
  return e;
}

TEST(RecordRing, KeepsTheNewestInOrderAcrossTheWrap) {
  RecordRing ring(3, 16);
  for (std::uint32_t i = 0; i < 5; ++i) ring.Push().ms = i;
  ASSERT_EQ(ring.Size(), 3u);
  EXPECT_EQ(ring.At(0).ms, 2u);
  EXPECT_EQ(ring.At(2).ms, 4u);
  ring.DropOldest(2);
  ASSERT_EQ(ring.Size(), 1u);
  EXPECT_EQ(ring.At(0).ms, 4u);
  ring.Push().ms = 5;
  ring.DropOldest(10);
  EXPECT_EQ(ring.Size(), 0u);
  ring.Push().ms = 6;
  EXPECT_EQ(ring.At(0).ms, 6u);
}

TEST(LinkTraffic, RecordsTimesFromTheOpenAndWhatBecameOfEachLine) {
  LinkTraffic t;
  const std::string pose = "@10A80\r\n";
  // The clock wraps during this link.
  t.Record(Event(LinkEvent::Kind::Opened, 0xFFFFFFF0u, "COM3"));
  EXPECT_TRUE(t.LinkOpen());
  EXPECT_EQ(t.PortName(), "COM3");
  t.Record(Received(0xFFFFFFF5u, pose, LineFate::Accepted, 256));
  t.Record(Replied(0x10u, "a80#808080\r\n", true));
  t.Record(Received(0x20u, "\n", LineFate::Query));
  t.Record(Received(0x21u, pose, LineFate::Busy));
  t.Record(Replied(0x22u, "A80#808080\r\n", false));
  t.Record(Event(LinkEvent::Kind::Closed, 0x30u));
  EXPECT_FALSE(t.LinkOpen());
  EXPECT_EQ(t.Count(), 7u);

  struct Row {
    std::uint32_t ms;
    const char* direction;
    const char* line;
    const char* fate;
  } expected[] = {
      {0, "開始", "COM3", ""},
      {5, "受信", "@10A80\\r\\n", "受付（動作時間 256 ms）"},
      {0x20, "送信", "a80#808080\\r\\n", "動作中"},
      {0x30, "受信", "\\n", "状態の問い合わせ"},
      {0x31, "受信", "@10A80\\r\\n", "動作中のため破棄"},
      {0x32, "送信", "A80#808080\\r\\n", ""},
      {0x40, "終了", "", ""},
  };
  RecordRing& w = t.Waiting();
  ASSERT_EQ(w.Size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const LinkRecord& r = w.At(i);
    EXPECT_EQ(r.ms, expected[i].ms) << i;
    EXPECT_EQ(DirectionText(r), expected[i].direction) << i;
    EXPECT_EQ(LineText(r), expected[i].line) << i;
    EXPECT_EQ(FateText(r), expected[i].fate) << i;
  }
  EXPECT_EQ(RecordText(w.At(1)), "5\t受信\t受付（動作時間 256 ms）\t@10A80\\r\\n");
}

TEST(LinkTraffic, LongLinesAreCutAndSayHowLongTheyWere) {
  LinkTraffic t;
  const std::string longLine(4097, 'x');
  t.Record(Received(0, longLine, LineFate::Busy));
  const LinkRecord& r = t.Waiting().At(0);
  EXPECT_EQ(r.text.size(), LinkTraffic::kKeptBytes);
  EXPECT_EQ(r.length, 4097u);
  EXPECT_EQ(LineText(r), std::string(LinkTraffic::kKeptBytes, 'x') + "…（全4097バイト）");
}

TEST(LinkTraffic, WaitingRecordsStayBoundedAndKeepTheNewest) {
  LinkTraffic t;
  const std::uint32_t n = LinkTraffic::kCapacity + 777;
  for (std::uint32_t i = 0; i < n; ++i) t.Record(Received(i, "\n", LineFate::Query));
  ASSERT_EQ(t.Waiting().Size(), LinkTraffic::kCapacity);
  EXPECT_EQ(t.Waiting().At(0).ms, 777u);
  EXPECT_EQ(t.Waiting().At(LinkTraffic::kCapacity - 1).ms, n - 1);
  EXPECT_EQ(t.Count(), n);
}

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
