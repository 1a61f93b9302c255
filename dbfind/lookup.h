// Looking a key word up: scanned and hashed as the compiler does it, then
// found by binary search in the index, which is read entry by entry.
#pragma once

#include <cstdint>
#include <string_view>

#include "dbfind/database.h"
#include "dbfind/output.h"
#include "format/scanner.h"

namespace dbfind {

// A range of at most this many entries is read in one piece (4 KB)
// instead of being halved further.
constexpr std::size_t kSearchBlock = 512;

// The entries [first, first + count) of the index whose KeyHash is equal.
struct KeyRun {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
  // The first `known` entries of the run, as the search read them, so
  // that a short run is not read a second time.
  std::size_t known = 0;
  IndexEntry head[kSearchBlock + 1];
};

// The words a command-line argument stands for, scanned as the words of a
// key line ":ARGUMENT" are: upper-cased, split at the WordSeparators, at
// most 20 words of at most 20 characters. An argument without words stands
// for the empty word (slot 1 of an empty WordList), as a key line without
// words enters the empty word. Returns the number of words to look up.
int ScanQueryWords(std::string_view argument, format::WordList& words);

// Finds the run of entries with `key_hash` by binary search: about
// log2(n / 512) single-entry reads (fewer once the top of the search tree
// is kept), then one read of at most 512 entries; a run that reaches the
// end of that block takes one read of the 64 entries after it, and a
// longer run is ended by a second search. No entry is read twice. Relies
// on the index being in ascending order. An index mapped whole is halved
// down to the run's first entry instead, on the KeyHashes alone, with no
// read at all, and only the run's entries are decoded.
KeyRun FindKeyRun(IndexFile& index, std::int32_t key_hash);

// Looks up one scanned word and writes what it leads to: a line naming the
// word, its KeyHash and the number of records (noting that a KeyHash
// shared by different words can lead to several), then each record once.
// Returns whether the word was found. A damaged record it leads to ends
// the run; a record that no other record follows is printed with a
// warning (its entry may not lead to the start of a record).
bool LookUpWord(Output& out, Database& db, std::string_view word, bool hex);

}  // namespace dbfind
