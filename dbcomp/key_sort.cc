#include "dbcomp/key_sort.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/files.h"
#include "common/output_line.h"

namespace dbcomp {

namespace {

constexpr common::Site kSiteRangeStackBlock{0x0012, 0x0001};

// A right range of at most 9 entries (R - i <= 8) is finished at once by
// the selection pass.
constexpr int kLongestSelectionSpan = 8;

// Entry numbers stay within 0 to key_count + 1 (at most 15001): they are
// stored in 16 bits on the RangeStack and worked on as int, which spares
// the scans a sign extension per step.
using EntryNumber = int;

void Exchange(KeyTable& keys, SortCounts& counts, EntryNumber p,
              EntryNumber q) {
  std::int32_t hash = HashOf(keys, p);
  HashOf(keys, p) = HashOf(keys, q);
  HashOf(keys, q) = hash;
  std::uint32_t offset = OffsetOf(keys, p);
  OffsetOf(keys, p) = OffsetOf(keys, q);
  OffsetOf(keys, q) = offset;
  ++counts.exchanges;  // an entry exchanged with itself counts too
}

// Moves the smallest of k..high to k, for k from low to high - 1; among
// equal smallest values the lowest entry number wins.
void SelectionPass(KeyTable& keys, SortCounts& counts, EntryNumber low,
                   EntryNumber high) {
  for (EntryNumber k = low; k < high; ++k) {
    // The smallest value so far is kept beside its entry number, and both
    // are chosen without a branch: which entry is smaller is as good as
    // random, and a branch on it is mispredicted about every other time.
    EntryNumber m = k;
    std::int32_t least = HashOf(keys, k);
    for (EntryNumber t = k + 1; t <= high; ++t) {
      std::int32_t hash = HashOf(keys, t);
      bool smaller = hash < least;
      m = smaller ? t : m;
      least = smaller ? hash : least;
    }
    if (m != k) Exchange(keys, counts, k, m);
  }
}

// The scans of a split walk a pointer over the KeyHash array: indexed by
// entry number anew on every step, a step cost about three times its
// comparison. Neither scan passes the ends of low..high: an entry holding
// the pivot's value or one exchanged past it stops it first.
//
// A scan stops after one or two steps as often as not, at a branch the
// processor cannot foresee: most of the sort's time. Where eight entries
// lie ahead within low..high they are compared at once, and the stop is
// the first of them that fails the test; the branch on whether there was
// one is nearly always taken. The stop is the same entry either way.

#if defined(__SSE2__)
// One bit for each of the 8 KeyHashes at `hash` that is below `pivot`
// (`below`) or above it.
unsigned SideBits(const std::int32_t* hash, __m128i pivot, bool below) {
  __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hash));
  __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hash + 4));
  __m128i a =
      below ? _mm_cmpgt_epi32(pivot, first) : _mm_cmpgt_epi32(first, pivot);
  __m128i b =
      below ? _mm_cmpgt_epi32(pivot, second) : _mm_cmpgt_epi32(second, pivot);
  return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(a))) |
         static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(b))) << 4;
}
#endif

// The first entry from `i` up (at most `high`) whose KeyHash is not below
// `pivot`.
EntryNumber ScanUp(const KeyTable& keys, EntryNumber i, EntryNumber high,
                   std::int32_t pivot) {
  const std::int32_t* hash = keys.key_hash + (i - 1);
#if defined(__SSE2__)
  const std::int32_t* last = keys.key_hash + (high - 1);
  const __m128i pivots = _mm_set1_epi32(pivot);
  for (; last - hash >= 7; hash += 8) {
    unsigned below = SideBits(hash, pivots, true);
    if (below != 0xFF) {
      hash += std::countr_one(below);
      return static_cast<EntryNumber>(hash - keys.key_hash) + 1;
    }
  }
#else
  (void)high;
#endif
  while (*hash < pivot) ++hash;
  return static_cast<EntryNumber>(hash - keys.key_hash) + 1;
}

// The first entry from `j` down (at least `low`) whose KeyHash is not
// above `pivot`.
EntryNumber ScanDown(const KeyTable& keys, EntryNumber j, EntryNumber low,
                     std::int32_t pivot) {
  const std::int32_t* hash = keys.key_hash + (j - 1);
#if defined(__SSE2__)
  const std::int32_t* first = keys.key_hash + (low - 1);
  const __m128i pivots = _mm_set1_epi32(pivot);
  for (; hash - first >= 7; hash -= 8) {
    // Bit 7 for `hash` itself, bit 0 for seven entries below it.
    unsigned above = SideBits(hash - 7, pivots, false);
    if (above != 0xFF) {
      hash -= std::countl_one(static_cast<std::uint8_t>(above));
      return static_cast<EntryNumber>(hash - keys.key_hash) + 1;
    }
  }
#else
  (void)low;
#endif
  while (*hash > pivot) --hash;
  return static_cast<EntryNumber>(hash - keys.key_hash) + 1;
}

// Splits low..high around the value of its middle entry; the right range
// i..high is put on the RangeStack or, when short or the stack is full,
// finished at once. Returns j, the high bound of the left range.
EntryNumber SplitRange(KeyTable& keys, RangeStack& stack, SortCounts& counts,
                       EntryNumber low, EntryNumber high) {
  EntryNumber i = low;
  EntryNumber j = high;
  // A copy: the middle entry itself may move during the split.
  const std::int32_t pivot = HashOf(keys, (low + high) / 2);
  do {
    i = ScanUp(keys, i, high, pivot);
    j = ScanDown(keys, j, low, pivot);
    if (i <= j) {
      Exchange(keys, counts, i, j);
      ++i;
      --j;
    }
  } while (i <= j);

  if (i < high) {
    ++stack.depth;
    stack.slots[stack.depth - 1] = RangePair{static_cast<std::int16_t>(i),
                                             static_cast<std::int16_t>(high)};
    if (stack.depth == kRangeStackSlots || high - i <= kLongestSelectionSpan) {
      SelectionPass(keys, counts, i, high);
      --stack.depth;
    }
  }
  return j;
}

void ShowCount(common::Console& console, std::string_view label,
               std::int64_t value) {
  if (!common::ShowsText(console)) return;
  common::OutputLine line;
  common::PutText(line, label);
  common::PutNumber(line, value);
  common::PutLineEnd(line);
  common::WriteText(console, line.view());
}

}  // namespace

SortCounts SortEntries(common::Console& console, KeyTable& keys) {
  SortCounts counts;
  RangeStack stack;
  stack.slots = static_cast<RangePair*>(
      common::AllocateBlock(kRangeStackBytes, kSiteRangeStackBlock));
  stack.slots[0] = RangePair{1, static_cast<std::int16_t>(keys.key_count)};
  stack.depth = 1;

  do {
    RangePair top = stack.slots[stack.depth - 1];
    --stack.depth;
    EntryNumber low = top.low;
    EntryNumber high = top.high;
    // low > high only for the first pair of an empty table.
    if (low <= high) {
      // The left range is never stacked: it is split until it holds fewer
      // than 2 entries.
      do {
        high = SplitRange(keys, stack, counts, low, high);
      } while (low < high);
    }
    ShowCount(console, "s = ", stack.depth);
    ++counts.trace_lines;
  } while (stack.depth != 0);

  common::ReleaseBlock(stack.slots);
  ShowCount(console, "swap = ", counts.exchanges);
  return counts;
}

void SortKeyTable(common::Console& console, KeyTable& keys) {
  SortEntries(console, keys);
  common::WaitForEnter(console);
}

}  // namespace dbcomp
