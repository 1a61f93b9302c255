// The sort of the KeyTable by KeyHash: a quicksort without recursion whose
// pending right ranges wait on the RangeStack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/console.h"
#include "dbcomp/work_areas.h"

namespace dbcomp {

// Slots of the RangeStack and the bytes of its block (4 bytes a slot).
constexpr int kRangeStackSlots = 2000;
constexpr std::size_t kRangeStackBytes = 8000;

// A pending range of entry numbers, low bound first.
struct RangePair {
  std::int16_t low;
  std::int16_t high;
};

// Slots numbered from 1; the top pair is in the slot numbered by `depth`.
struct RangeStack {
  RangePair* slots = nullptr;  // slot s at [s - 1]
  std::int16_t depth = 0;
};

// What a sort did, for the trace and for tests.
struct SortCounts {
  std::uint32_t exchanges = 0;
  std::uint32_t trace_lines = 0;
};

// Orders entries 1 to key_count by signed KeyHash, showing a trace line
// "s = " and the depth for each pair taken from the RangeStack, then
// "swap = " and the number of exchanges. Does not wait.
SortCounts SortEntries(common::Console& console, KeyTable& keys);

// The sort pass: SortEntries, then the wait for Enter.
void SortKeyTable(common::Console& console, KeyTable& keys);

}  // namespace dbcomp
