#include "dbfind/entry_stream.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

#include "dbfind/test_support.h"

namespace {

// Every entry comes exactly once, in order of KeyOffset then place, with
// any window size.
TEST(EntryStreamTest, YieldsEveryEntryInOffsetOrderWithBoundedWindows) {
  std::mt19937 random(7);
  std::string index;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> expected;
  for (std::uint64_t k = 0; k < 50; ++k) {
    std::uint32_t offset = random() % 10;  // many equal offsets
    PutLittleEndian32(index, static_cast<std::uint32_t>(random()));
    PutLittleEndian32(index, offset);
    expected.push_back({offset, k});
  }
  std::sort(expected.begin(), expected.end());
  TempDatabase t({"", index, {}});
  for (std::size_t capacity : {1, 3, 7, 49, 50, 1000}) {
    SCOPED_TRACE(capacity);
    Output out = KeptOutput();
    Database db;
    OpenDatabase(out, t.base, db);
    EntryStream stream;
    stream.capacity = capacity;
    StartEntryStream(stream);
    std::vector<std::pair<std::uint32_t, std::uint64_t>> got;
    while (const IndexEntry* e = PeekEntry(out, db.index, stream)) {
      got.push_back({e->key_offset, e->number});
      EXPECT_LE(stream.window.size(), capacity);
      SkipEntry(stream);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(stream.passes, (50 + capacity - 1) / capacity);
    CloseDatabase(db);
  }
}

TEST(EntryStreamTest, AnEmptyIndexYieldsNothing) {
  TempDatabase t({"", "", {}});
  Output out = KeptOutput();
  Database db;
  OpenDatabase(out, t.base, db);
  EntryStream stream;
  StartEntryStream(stream);
  EXPECT_EQ(PeekEntry(out, db.index, stream), nullptr);
  CloseDatabase(db);
}

}  // namespace
