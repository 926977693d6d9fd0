// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor's record keeping: the fixed rings, the records made from link events and the texts
// they are shown with.
#include "link/link_traffic.h"

#include <gtest/gtest.h>

#include <string>

#include "support/link_events.h"

namespace marlu {
namespace {

using testing::Event;
using testing::Received;
using testing::Replied;

// RecordRing(3, 16) holds three records, so pushing ms 0 to 4 overwrites the two oldest. At(0) is
// then the oldest kept (2) and At(2) the newest (4). DropOldest removes records from the front,
// and asking for more than Size simply empties the ring. A Push after that starts again at index
// 0.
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
  // Times are counted from the open using unsigned 32-bit arithmetic, so the clock's wrap is
  // harmless: 0xFFFFFFF5 - 0xFFFFFFF0 gives 5, and 0x10 - 0xFFFFFFF0 gives 0x20.
  t.Record(Received(0xFFFFFFF5u, pose, LineFate::Accepted, 256));
  t.Record(Replied(0x10u, "a80#808080\r\n", true));
  t.Record(Received(0x20u, "\n", LineFate::Query));
  t.Record(Received(0x21u, pose, LineFate::Busy));
  t.Record(Replied(0x22u, "A80#808080\r\n", false));
  t.Record(Event(LinkEvent::Kind::Closed, 0x30u));
  EXPECT_FALSE(t.LinkOpen());
  // Count includes the Opened and Closed events, not only the lines, so five lines plus two events
  // make 7.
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
  // Waiting keeps the records in arrival order, and LineText shows CR and LF as the escapes \r and
  // \n, so control bytes stay visible in one cell.
  RecordRing& w = t.Waiting();
  ASSERT_EQ(w.Size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const LinkRecord& r = w.At(i);
    EXPECT_EQ(r.ms, expected[i].ms) << i;
    EXPECT_EQ(DirectionText(r), expected[i].direction) << i;
    EXPECT_EQ(LineText(r), expected[i].line) << i;
    EXPECT_EQ(FateText(r), expected[i].fate) << i;
  }
  // RecordText joins four fields with tabs in this order: time, direction, fate, then the line.
  // The fate comes before the line.
  EXPECT_EQ(RecordText(w.At(1)), "5\t受信\t受付（動作時間 256 ms）\t@10A80\\r\\n");
}

TEST(LinkTraffic, LongLinesAreCutAndSayHowLongTheyWere) {
  LinkTraffic t;
  // The line is one byte longer than 4096. The record keeps only kKeptBytes of its text, but
  // length holds the full 4097, which LineText appends after an ellipsis.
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
  // Pushing kCapacity + 777 records drops the first 777, so the oldest kept has ms 777. Count
  // still tallies all n records.
  for (std::uint32_t i = 0; i < n; ++i) t.Record(Received(i, "\n", LineFate::Query));
  ASSERT_EQ(t.Waiting().Size(), LinkTraffic::kCapacity);
  EXPECT_EQ(t.Waiting().At(0).ms, 777u);
  EXPECT_EQ(t.Waiting().At(LinkTraffic::kCapacity - 1).ms, n - 1);
  EXPECT_EQ(t.Count(), n);
}

}  // namespace
}  // namespace marlu
