// The index entries in order of KeyOffset (then of their place in the
// index), for walking the data file and the index side by side. Memory is
// bounded: the entries are taken a window at a time, each window the next
// `capacity` entries in that order, found by one pass over the index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dbfind/database.h"
#include "dbfind/output.h"

struct EntryStream {
  std::size_t capacity = 1 << 20;  // entries held at once (16 MB)
  std::vector<IndexEntry> window;  // sorted; window[next] comes next
  std::size_t next = 0;
  bool more = true;         // whether entries beyond the window remain
  bool started = false;     // whether `last` is set
  IndexEntry last{};        // the last entry of the previous window
  std::uint64_t passes = 0; // passes over the index made, for the tests
};

// Begins at the entry with the lowest KeyOffset.
void StartEntryStream(EntryStream& stream);

// The next entry, or nullptr when none is left.
const IndexEntry* PeekEntry(Output& out, IndexFile& index,
                            EntryStream& stream);

// Goes past the entry that PeekEntry gave.
void SkipEntry(EntryStream& stream);
