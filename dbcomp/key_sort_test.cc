/*
 * Checks the KeyTable sort against a plain model and against fixed tables with written-out
 * results, comparing the trace on the screen, the number of exchanges and the final order. Where a
 * test fills KeyOffset with the input place, the result also shows where equal hashes went, which
 * a check for ascending order would miss. The fixture opens a console before each test, and tests
 * that sort in a loop close it and open another each round, so that the screen text belongs to one
 * sort. SortKeyTable needs a typed Enter waiting on that console; SortEntries does not.
 */
#include "dbcomp/key_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_console.h"
#include "tests/support/test_key_table.h"

namespace dbcomp {

namespace {

using Entry = std::pair<std::int32_t, std::uint32_t>;  // KeyHash, KeyOffset

// A KeyTable in the work areas' layout, filled with `entries`.
class KeyTableFixture : public ::testing::Test {
 protected:
  // The typed "\r" is the Enter that SortKeyTable waits for; tests that call only SortEntries
  // leave it unread.
  void SetUp() override { test_support::OpenTestConsole(test_, "\r"); }
  void TearDown() override { test_support::CloseTestConsole(test_); }

  // Entries numbered by their input place, as (KeyHash, place).
  void FillHashes(const std::vector<std::int32_t>& hashes) {
    std::vector<format::IndexRecord> entries;
    for (std::size_t k = 0; k < hashes.size(); ++k) {
      // The place counts from 1, so hashes[place - 1] finds the input hash again after the sort.
      entries.push_back({hashes[k], static_cast<std::uint32_t>(k + 1)});
    }
    test_support::FillKeyTable(keys_, entries);
  }
  std::vector<Entry> Entries() const {
    std::vector<Entry> entries;
    for (int k = 1; k <= keys_.key_count; ++k) {
      entries.push_back({HashOf(keys_, k), OffsetOf(keys_, k)});
    }
    return entries;
  }
  // Equal neighbours pass, and tables of no or one entry are ascending because the loop starts at
  // 2.
  bool Ascending() const {
    for (int k = 2; k <= keys_.key_count; ++k) {
      if (HashOf(keys_, k - 1) > HashOf(keys_, k)) return false;
    }
    return true;
  }

  test_support::TestKeyTable table_;
  KeyTable& keys_ = table_.keys;
  test_support::TestConsole test_;
};

using SortKeyTableTest = KeyTableFixture;

// The sort written plainly, entry by entry on a vector numbered from 1:
// the same splits, selection passes, exchanges and trace lines.
struct ModelSort {
  std::vector<Entry> entries;  // entries[0] unused
  std::string trace;
  std::uint32_t exchanges = 0;

  // Entry `k`, numbered from 1.
  Entry& At(int k) { return entries[static_cast<std::size_t>(k)]; }
  // Counts an exchange even when p equals q, which happens when both scans of a split stop on the
  // same entry.
  void Exchange(int p, int q) {
    std::swap(At(p), At(q));
    ++exchanges;
  }
  // Selection sort of entries low to high. The strict comparison keeps the first of several equal
  // smallest entries, and an entry already in place costs no exchange, unlike in the split.
  void Select(int low, int high) {
    for (int k = low; k < high; ++k) {
      int m = k;
      for (int t = k + 1; t <= high; ++t) {
        if (At(t).first < At(m).first) m = t;
      }
      if (m != k) Exchange(k, m);
    }
  }
  void Run() {
    std::vector<std::pair<int, int>> stack = {
        {1, static_cast<int>(entries.size()) - 1}};
    do {
      // Copies the pair, so it outlives the pop, and `high` can shrink as the left ranges are
      // worked down.
      auto [low, high] = stack.back();
      stack.pop_back();
      // A single entry is split too (and exchanged with itself); only the
      // first range of an empty table is empty.
      if (low <= high) {
        do {
          int i = low;
          int j = high;
          // The hash is copied because the exchanges may move the middle entry. The scans need no
          // bounds check: the pivot's own entry, then the entries already exchanged, stop them.
          std::int32_t pivot = At((low + high) / 2).first;
          do {
            while (At(i).first < pivot) ++i;
            while (At(j).first > pivot) --j;
            // Both scans stop on hashes equal to the pivot, so equal entries change sides: {5, 5}
            // is exchanged once and comes out reversed. Moving both bounds past the pair keeps the
            // loop advancing.
            if (i <= j) Exchange(i++, j--);
          } while (i <= j);
          if (i < high) {
            // Pushed before the test, so the size compared with kRangeStackSlots includes this
            // range. One that takes the last slot, or has at most 9 entries (high - i <= 8), is
            // selected at once and popped.
            stack.push_back({i, high});
            if (stack.size() == kRangeStackSlots || high - i <= 8) {
              Select(i, high);
              stack.pop_back();
            }
          }
          // The left range is split further here without being stacked, and is never handed to the
          // selection pass, however small.
          high = j;
        } while (low < high);
      }
      // Written once for each pair taken, after its left ranges are done, so it shows how many
      // right ranges still wait; the last such line reads 0.
      trace += "s = " + std::to_string(stack.size()) + "\r\n";
    } while (!stack.empty());
    trace += "swap = " + std::to_string(exchanges) + "\r\n";
  }
};

TEST_F(SortKeyTableTest, MatchesThePlainModelOnGeneratedTables) {
  // The fixed seed gives the same tables on every run.
  std::mt19937 generator(7);
  // Sizes up to well past the selection pass's 9 entries, and larger
  // tables; values from a few (many equal keys) to the whole 32 bits.
  std::vector<int> sizes;
  for (int n = 0; n <= 40; ++n) sizes.push_back(n);
  for (int n : {100, 1000, kMaxKeys}) sizes.push_back(n);
  for (int n : sizes) {
    for (std::uint32_t spread : {1u, 3u, 50u, 0u}) {  // 0: any 32 bits
      std::vector<std::int32_t> hashes(static_cast<std::size_t>(n));
      for (std::int32_t& h : hashes) {
        std::uint32_t r = generator();
        h = static_cast<std::int32_t>(spread == 0 ? r : r % spread);
      }
      ModelSort model;
      // Fills the unused slot 0, so that entry k is at index k as in the KeyTable.
      model.entries.push_back({0, 0});
      for (std::size_t k = 0; k < hashes.size(); ++k) {
        model.entries.push_back({hashes[k], static_cast<std::uint32_t>(k + 1)});
      }
      model.Run();
      test_support::CloseTestConsole(test_);
      test_support::OpenTestConsole(test_);
      FillHashes(hashes);
      SortCounts counts = SortEntries(test_.console, keys_);
      SCOPED_TRACE(std::to_string(n) + " entries, spread " +
                   std::to_string(spread));
      ASSERT_EQ(test_support::ScreenText(test_), model.trace);
      ASSERT_EQ(counts.exchanges, model.exchanges);
      // Places are compared too, so equal hashes must end in the model's order, not merely side by
      // side.
      ASSERT_EQ(Entries(), std::vector<Entry>(model.entries.begin() + 1,
                                              model.entries.end()));
    }
  }
}

// The pivot is entry 3, hash 30. Entries 1 and 5 are exchanged, then 3 and 4, which leaves the
// later 30 ahead of the first. Splitting entries 1 to 3 then exchanges -5 with itself, the third
// exchange.
TEST_F(SortKeyTableTest, FiveEntriesReverseEqualKeys) {
  test_support::FillKeyTable(
      keys_, {{30, 0}, {-5, 40}, {30, 95}, {12, 130}, {-20, 200}});
  SortKeyTable(test_.console, keys_);
  EXPECT_EQ(test_support::ScreenText(test_),
            "s = 0\r\nswap = 3\r\n\r\n");  // Enter echoed
  EXPECT_EQ(
      Entries(),
      (std::vector<Entry>{{-20, 200}, {-5, 40}, {12, 130}, {30, 95}, {30, 0}}));
  EXPECT_EQ(test_support::KeysRead(test_), 1);  // waited for Enter
}

TEST_F(SortKeyTableTest, TwelveEntriesStackOneRangeAndSelectAnother) {
  // The first pivot is entry (1 + 12) / 2 = 6, the smallest hash, so entries 2 to 12 are stacked:
  // "s = 1". Working on that pair later leaves entries 3 to 11, nine of them, which are selected
  // at once.
  FillHashes({8, 18, 15, 34, 31, 4, 59, 50, 45, 46, 53, 40});
  SortCounts counts = SortEntries(test_.console, keys_);
  EXPECT_EQ(test_support::ScreenText(test_), "s = 1\r\ns = 0\r\nswap = 6\r\n");
  EXPECT_EQ(counts.exchanges, 6u);
  EXPECT_EQ(counts.trace_lines, 2u);
  std::vector<Entry> expected;
  std::int32_t hashes[] = {4, 8, 15, 18, 31, 34, 40, 45, 46, 50, 53, 59};
  std::uint32_t places[] = {6, 1, 3, 2, 5, 4, 12, 9, 10, 8, 11, 7};
  for (int k = 0; k < 12; ++k) expected.push_back({hashes[k], places[k]});
  EXPECT_EQ(Entries(), expected);
}

TEST_F(SortKeyTableTest, SmallTables) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> hashes;
    std::string screen;
    std::vector<std::uint32_t> places;  // input places in sorted order
  } cases[] = {
      {"empty", {}, "s = 0\r\nswap = 0\r\n", {}},
      {"one entry exchanged with itself", {7}, "s = 0\r\nswap = 1\r\n", {1}},
      {"two equal keys reversed", {5, 5}, "s = 0\r\nswap = 1\r\n", {2, 1}},
      {"signed order",
       {2147483647, 0, -1, -2147483647 - 1, 1},
       "s = 0\r\nswap = 4\r\n",
       {4, 3, 2, 5, 1}},
      // The smallest value in the middle leaves right ranges of 9 and 10
      // entries: 9 are sorted at once, 10 wait on the RangeStack.
      {"right range of 9 selected",
       {8, 18, 15, 34, 4, 59, 50, 45, 46, 53},
       "s = 0\r\nswap = 7\r\n",
       {5, 1, 3, 2, 4, 8, 9, 7, 10, 6}},
      {"right range of 10 stacked",
       {8, 18, 15, 34, 31, 4, 59, 50, 45, 46, 53},
       "s = 1\r\ns = 0\r\nswap = 7\r\n",
       {6, 1, 3, 2, 5, 4, 9, 10, 8, 11, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::CloseTestConsole(test_);
    test_support::OpenTestConsole(test_, "\r");
    FillHashes(c.hashes);
    SortKeyTable(test_.console, keys_);
    EXPECT_EQ(test_support::ScreenText(test_),
              c.screen + "\r\n");  // Enter echoed
    std::vector<std::uint32_t> places;
    for (const Entry& e : Entries()) places.push_back(e.second);
    EXPECT_EQ(places, c.places);
    EXPECT_TRUE(Ascending());
  }
}

TEST_F(SortKeyTableTest, LargestTables) {
  std::vector<std::int32_t> ascending(kMaxKeys);
  for (std::size_t k = 0; k < ascending.size(); ++k) {
    ascending[k] = static_cast<std::int32_t>(k) * 1000 - 7000000;
  }
  std::vector<std::int32_t> equal(kMaxKeys, 42);
  std::vector<std::int32_t> random(kMaxKeys);
  std::mt19937 generator(12345);
  for (std::int32_t& h : random) h = static_cast<std::int32_t>(generator());

  // In the ascending table each split only exchanges its middle entry with itself, so the
  // exchanges count the splits. The bounds 65535 and 32767 are the largest unsigned and signed
  // 16-bit numbers, so a count kept in 16 bits would fail.
  struct Case {
    const char* name;
    const std::vector<std::int32_t>& hashes;
    std::uint32_t trace_lines;  // 0: not fixed
    std::uint32_t exchanges;    // 0: not fixed
    std::uint32_t more_exchanges_than;
  } cases[] = {
      {"ascending distinct", ascending, 1024, 4095, 0},
      {"all equal", equal, 1024, 0, 65535},
      {"random", random, 0, 0, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::CloseTestConsole(test_);
    test_support::OpenTestConsole(test_);
    FillHashes(c.hashes);
    SortCounts counts = SortEntries(test_.console, keys_);
    if (c.trace_lines != 0) {
      EXPECT_EQ(counts.trace_lines, c.trace_lines);
    }
    if (c.exchanges != 0) {
      EXPECT_EQ(counts.exchanges, c.exchanges);
    }
    EXPECT_GT(counts.exchanges, c.more_exchanges_than);

    // Each trace line shows a small depth; the count is shown in full.
    std::string screen = test_support::ScreenText(test_);
    std::string last = "swap = " + std::to_string(counts.exchanges) + "\r\n";
    // Must stop the test here: a shorter screen would make the subtraction below wrap around.
    ASSERT_GE(screen.size(), last.size());
    EXPECT_EQ(screen.substr(screen.size() - last.size()), last);
    std::size_t lines = 0, at = 0;
    int deepest = 0;
    while ((at = screen.find("s = ", at)) != std::string::npos) {
      // Counts a match only at the start of a line, where a trace line begins.
      if (at == 0 || screen[at - 1] == '\n') {
        deepest = std::max(deepest, std::stoi(screen.substr(at + 4)));
        ++lines;
      }
      at += 4;
    }
    EXPECT_EQ(lines, counts.trace_lines);
    EXPECT_LT(deepest, 100);

    // Sorted, and every KeyOffset still beside its KeyHash.
    EXPECT_TRUE(Ascending());
    // Indexed by place from 1. No place may come twice, so together with the hash comparison this
    // shows that no entry was duplicated or separated from its offset.
    std::vector<bool> seen(kMaxKeys + 1, false);
    for (const Entry& e : Entries()) {
      ASSERT_EQ(e.first, c.hashes[e.second - 1]);
      ASSERT_FALSE(seen[e.second]);
      seen[e.second] = true;
    }
  }
}

}  // namespace

}  // namespace dbcomp
