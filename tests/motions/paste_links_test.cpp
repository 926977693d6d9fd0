// SPDX-License-Identifier: GPL-3.0-or-later
// Pasted rows' steps and stop targets: those naming rows copied along follow them, those naming
// rows left behind lead to the row after the pasted rows and are said, so a paste never makes a
// loop without a way out.
#include "motions/paste_links.h"

#include <gtest/gtest.h>

#include <vector>

#include "motions/motion_file.h"
#include "motions/player_walk.h"
#include "support/case_names.h"

namespace marlu {
namespace {

struct PasteCase {
  const char* name;
  std::vector<PastedLink> copied;
  PasteOrigin origin;
  int at;
  int rows;  // after the paste
  bool inserted;
  std::vector<PastedLink> expected;
  std::vector<ReaimedLink> reaimed;
};

void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

class PasteLinksTest : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PasteLinksTest, LinksFollowCopiedRowsOrLeadOutOfThem) {
  const PasteCase& c = GetParam();
  std::vector<ReaimedLink> reaimed;
  const std::vector<PastedLink> out =
      RemapPastedLinks(c.copied, c.origin, c.at, c.rows, c.inserted, &reaimed);
  ASSERT_EQ(out.size(), c.expected.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i].step, c.expected[i].step) << "row " << i;
    EXPECT_EQ(out[i].stop, c.expected[i].stop) << "row " << i;
  }
  EXPECT_EQ(reaimed, c.reaimed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasteLinksTest,
    ::testing::Values(
        // The wave's rows 01-02 (01: stop 03; 02: step -1) into another file at row 00: the stop
        // target named a row that stayed behind (it would now name the row itself); the loop's
        // step names a copied row.
        PasteCase{"StopToRowLeftBehindLeadsOut",
                  {{1, 3}, {-1, 0}},
                  {1, false},
                  0,
                  4,
                  false,
                  {{1, 2}, {-1, 0}},
                  {{0, true, 3}}},
        PasteCase{"StopToCopiedRowFollowsIt",
                  {{1, 5}, {1, 0}, {0, 0}},
                  {3, false},
                  10,
                  13,
                  false,
                  {{1, 12}, {1, 0}, {0, 0}},
                  {}},
        PasteCase{"StepsOutOfTheBlockLeadOut",
                  {{3, 0}, {-4, 0}},
                  {2, false},
                  0,
                  2,
                  true,
                  {{2, 0}, {1, 0}},
                  {{0, false, 5}, {1, false, -1}}},
        // In the same file the rows left behind are still there, moved down by the insertion.
        PasteCase{"SameDocumentKeepsRowsLeftBehind",
                  {{1, 5}, {3, 0}},
                  {2, true},
                  1,
                  10,
                  true,
                  {{1, 7}, {6, 0}},
                  {}},
        // Pasted over rows that held them: those rows' own values are gone.
        PasteCase{"SameDocumentRowPastedOverLeadsOut",
                  {{1, 4}},
                  {1, true},
                  4,
                  6,
                  false,
                  {{1, 5}},
                  {{4, true, 4}}},
        // A file cannot name row 00 as a stop target: 00 says "none".
        PasteCase{"StopLandingOnRowZeroLeadsOut",
                  {{1, 0}, {0, 4}},
                  {4, false},
                  0,
                  3,
                  true,
                  {{1, 0}, {0, 2}},
                  {{1, true, 4}}},
        PasteCase{"ColumnsNotPastedStayAbsent",
                  {{std::nullopt, std::nullopt}, {std::nullopt, 9}},
                  {0, false},
                  3,
                  5,
                  false,
                  {{std::nullopt, std::nullopt}, {std::nullopt, 5}},
                  {{4, true, 9}}}),
    testing::CaseName());

// The fault as a user met it: the wave's loop pasted into a new file must still be left by a
// stop, neither spinning on a row that names itself nor losing its only way out.
TEST(PasteLinksPlayTest, PastedLoopEndsOnceStopped) {
  // Wave rows 00-03: 01 holds the stop exit 03, 02 steps back to 01. Rows 01-02 pasted as the
  // first rows of a new file.
  const std::vector<PastedLink> out =
      RemapPastedLinks({{1, 3}, {-1, 0}}, {1, false}, 0, 2, true, nullptr);
  MotionTable table;
  for (std::size_t r = 0; r < out.size(); ++r) {
    table[r] = {"@10A80", static_cast<std::int16_t>(*out[r].step),
                static_cast<std::int16_t>(*out[r].stop)};
  }
  for (const bool stopped : {true, false}) {
    int row = 0, repeats = 3, visits = 0;
    bool stop = stopped;
    WalkPlayerPath(table, row, repeats, stop, [&](int) { return ++visits < 100; });
    EXPECT_LT(visits, 100) << "the pasted rows loop without end, stop pressed: " << stopped;
  }
}

}  // namespace
}  // namespace marlu
