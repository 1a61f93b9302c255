// The index entries in order of KeyOffset (then of their place in the
// index), for walking the data file and the index side by side. The index
// is read once. Up to `capacity` entries are sorted in memory; a larger
// index is sorted in runs of `capacity` entries written to a scratch file
// and merged, `fan_in` runs at a time, so time grows with the index size
// and memory stays bounded whatever the size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/random_file.h"
#include "dbfind/database.h"
#include "dbfind/output.h"

// A sorted run of entries in the scratch file, read a buffer at a time.
struct EntryRun {
  std::uint64_t next = 0;  // place in the scratch file of the entry after
                           // the buffer, counted in entries
  std::uint64_t left = 0;  // entries of the run not yet in the buffer
  std::vector<IndexEntry> buffer;
  std::size_t pos = 0;     // buffer[pos] comes next
};

struct EntryStream {
  std::size_t capacity = 1 << 19;  // entries sorted in memory (8 MB)
  std::size_t fan_in = 128;        // runs merged at once
  bool loaded = false;
  // All entries, sorted, when they fit: window[next] comes next.
  std::vector<IndexEntry> window;
  std::size_t next = 0;
  // Otherwise the runs in the scratch file, and those being merged as a
  // heap ordered by their next entries (runs[heap[0]] has the least).
  RandomFile scratch;
  std::uint64_t scratch_end = 0;  // entries written to the scratch file
  std::vector<EntryRun> runs;
  std::vector<std::size_t> heap;
  bool skipped = false;      // the least entry was taken: the heap is due
  std::uint64_t passes = 0;  // passes over the index, for the tests
  std::uint64_t merges = 0;  // merge passes through the scratch file
};

// Begins at the entry with the lowest KeyOffset; nothing is read yet.
void StartEntryStream(EntryStream& stream);

// The next entry, or nullptr when none is left.
const IndexEntry* PeekEntry(Output& out, IndexFile& index,
                            EntryStream& stream);

// Goes past the entry that PeekEntry gave.
void SkipEntry(EntryStream& stream);

// Frees the memory and the scratch file.
void EndEntryStream(EntryStream& stream);
