// The index entries in order of KeyOffset (then of their place in the
// index), for walking the data file and the index side by side. The
// entries are given once, in index order, by the pass that reads the
// index. Up to `capacity` entries are sorted in memory; a larger index is
// sorted in runs of `capacity` entries written to a scratch file and
// merged, `fan_in` runs at a time, so time grows with the index size and
// memory stays bounded whatever the size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/positioned_file.h"
#include "dbfind/database.h"
#include "dbfind/output.h"

namespace dbfind {

// The merge key of a run that has no entry left.
constexpr std::uint64_t kRunDone = ~std::uint64_t{0};

// A sorted run of entries in the scratch file, read a buffer at a time.
struct EntryRun {
  std::uint64_t next = 0;  // place in the scratch file of the entry after
                           // the buffer, counted in entries
  std::uint64_t left = 0;  // entries of the run not yet in the buffer
  std::vector<IndexEntry> buffer;
  std::size_t pos = 0;  // buffer[pos] comes next
};

struct EntryStream {
  std::size_t capacity = 1 << 19;  // entries sorted in memory (8 MB)
  std::size_t fan_in = 128;        // runs merged at once
  bool loaded = false;             // every entry given, and sorted
  // All entries, sorted, when they fit: window[next] comes next. While
  // entries are given, those not yet written as a run.
  std::vector<IndexEntry> window;
  std::size_t next = 0;
  std::vector<IndexEntry> spare;       // the radix sort's second buffer
  std::vector<EntryRun> written_runs;  // runs written while entries are given
  // Otherwise the runs in the scratch file, and those being merged in a
  // tree of losers over the keys of their next entries. A run holds
  // entries from one stretch of the index, the stretches in the order of
  // the runs, so (KeyOffset, run) orders as (KeyOffset, place): the key
  // is KeyOffset * 2^32 + the run's number, kRunDone for a run used up.
  common::PositionedFile scratch;
  std::uint64_t scratch_end = 0;  // entries written to the scratch file
  std::vector<EntryRun> runs;
  // Node i (1 to runs - 1) holds the key that lost there; the leaves,
  // runs + r for run r, are the runs' next keys.
  std::vector<std::uint64_t> losers;
  std::uint64_t winner = 0;  // the least key
  bool skipped = false;      // the winner was taken: its run moves on
  std::uint64_t passes = 0;  // passes over the index, for the tests
  std::uint64_t merges = 0;  // merge passes through the scratch file
};

// Begins an empty stream, to be given the entries.
void StartEntryStream(EntryStream& stream);

// Gives the next `count` entries in index order, before the first PeekEntry.
void AddEntries(EntryStream& stream, const IndexEntry* entries,
                std::size_t count);

// Gives every entry of the index, read in one pass.
void LoadEntryStream(IndexFile& index, EntryStream& stream);

// The next entry, or nullptr when none is left; the first call sorts what
// was given.
const IndexEntry* PeekEntry(EntryStream& stream);

// Goes past the entry that PeekEntry gave.
void SkipEntry(EntryStream& stream);

// Frees the memory and the scratch file.
void EndEntryStream(EntryStream& stream);

}  // namespace dbfind
