/*
 * Checks that a stream over an index hands out its entries ascending by KeyOffset, ties by entry
 * number, whatever memory it is given. Each test writes raw index bytes to a temporary database,
 * opens it and drives the stream in one order: set the limits, StartEntryStream, LoadEntryStream,
 * then PeekEntry and SkipEntry until the peek gives null. Counters in the stream show which way
 * the sort went.
 */
#include "dbfind/entry_stream.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>

#include "tests/support/dbfind_support.h"

namespace dbfind {

namespace {

// Every entry comes exactly once, in order of KeyOffset then place, with
// any capacity and fan-in: sorted in memory, merged from runs, or merged
// in several passes. The index is read once, and memory stays within the
// capacity.
TEST(EntryStreamTest, YieldsEveryEntryInOffsetOrderWithBoundedMemory) {
  std::mt19937 random(7);
  std::string index;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> expected;
  for (std::uint64_t k = 0; k < 50; ++k) {
    std::uint32_t offset = random() % 10;      // many equal offsets
    // Eight entries get offsets with the top bit set; compared as signed numbers they would
    // wrongly come first.
    if (k % 7 == 0) offset = 0xFFFFFF00u + k;  // both halves of KeyOffset
    test_support::PutLittleEndian32(index,
                                    static_cast<std::uint32_t>(random()));
    test_support::PutLittleEndian32(index, offset);
    expected.push_back({offset, k});
  }
  std::sort(expected.begin(), expected.end());
  // The data file is empty: the stream orders offsets without following them.
  test_support::TempDatabase t({"", index, {}});
  // Capacity 7 cuts the 50 entries into 8 runs: fan-in 8 merges them at once, fan-in 2 first needs
  // 8 to 4 to 2, so two passes. Capacity 1 with fan-in 2 goes 50, 25, 13, 7, 4, 2: five.
  struct Case {
    std::size_t capacity, fan_in;
    std::uint64_t merges;  // passes through the scratch file before the last
  } cases[] = {{1000, 128, 0}, {50, 128, 0}, {49, 128, 0}, {7, 8, 0},
               {7, 2, 2},      {3, 4, 2},    {1, 2, 5},    {1, 50, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.capacity) + " " + std::to_string(c.fan_in));
    Output out = test_support::KeptOutput();
    Database db;
    OpenDatabase(out, t.base, db);
    EntryStream stream;
    stream.capacity = c.capacity;
    stream.fan_in = c.fan_in;
    StartEntryStream(stream);
    LoadEntryStream(db.index, stream);
    std::vector<std::pair<std::uint32_t, std::uint64_t>> got;
    while (const IndexEntry* e = PeekEntry(stream)) {
      got.push_back({e->key_offset, e->number});
      EXPECT_LE(stream.window.size(), c.capacity);
      for (const EntryRun& run : stream.runs) {
        // 7 / 8 is 0, yet a merge needs one entry of each run at hand.
        EXPECT_LE(run.buffer.size(),
                  std::max<std::size_t>(1, c.capacity / c.fan_in));
      }
      SkipEntry(stream);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(stream.passes, 1u);
    EXPECT_EQ(stream.merges, c.merges);
    EndEntryStream(stream);
    CloseDatabase(db);
  }
}

// Many entries take the radix sort; equal KeyOffsets keep index order.
TEST(EntryStreamTest, ALargeIndexComesInOrderFromTheScratchFile) {
  std::string index;
  const std::uint32_t kEntries = 200000;
  for (std::uint32_t k = 0; k < kEntries; ++k) {
    test_support::PutLittleEndian32(index, k);
    // At most 70001 different offsets for 200000 entries, so many must repeat; the product wraps
    // modulo 2^32.
    test_support::PutLittleEndian32(index, (k * 2654435761u) % 70001u * 65599u);
  }
  test_support::TempDatabase t({"", index, {}});
  // The first capacity holds all entries; the second makes runs of 70000, 70000 and 60000.
  for (std::size_t capacity : {std::size_t{1} << 19, std::size_t{70000}}) {
    Output out = test_support::KeptOutput();
    Database db;
    OpenDatabase(out, t.base, db);
    EntryStream stream;
    stream.capacity = capacity;
    StartEntryStream(stream);
    LoadEntryStream(db.index, stream);
    std::uint64_t seen = 0;
    IndexEntry previous{};
    while (const IndexEntry* e = PeekEntry(stream)) {
      // Entry 0 has KeyOffset 0 and would fail the strict comparison against the zeroed
      // `previous`.
      if (seen > 0) {
        ASSERT_TRUE(previous.key_offset < e->key_offset ||
                    (previous.key_offset == e->key_offset &&
                     previous.number < e->number))
            << seen;
      }
      // KeyHash was written equal to the entry number, so this shows that both stayed together
      // through the sort.
      EXPECT_EQ(e->key_hash, static_cast<std::int32_t>(e->number));
      previous = *e;
      ++seen;
      SkipEntry(stream);
    }
    EXPECT_EQ(seen, kEntries);
    EXPECT_EQ(stream.scratch_end, capacity < kEntries ? kEntries : 0u);
    EndEntryStream(stream);
    CloseDatabase(db);
  }
}

TEST(EntryStreamTest, AnEmptyIndexYieldsNothing) {
  test_support::TempDatabase t({"", "", {}});
  Output out = test_support::KeptOutput();
  Database db;
  OpenDatabase(out, t.base, db);
  EntryStream stream;
  StartEntryStream(stream);
  LoadEntryStream(db.index, stream);
  EXPECT_EQ(PeekEntry(stream), nullptr);
  CloseDatabase(db);
}

}  // namespace

}  // namespace dbfind
