// The two files of a compiled database, NAME.IDX and NAME.DBS, read by
// positioned reads: the index entry by entry or in chunks, the data file
// record by record through a window of bounded size; or mapped whole for
// many lookups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/positioned_file.h"
#include "dbfind/output.h"
#include "format/file_format.h"

namespace dbfind {

// An index entry is one IndexRecord: KeyHash (signed) and KeyOffset.
constexpr std::size_t kIndexEntrySize = format::kIndexRecordSize;

// A record's Length is 16-bit, so no record is longer than this.
constexpr std::size_t kMaxRecordLength = 65535;

// The most a walk through the data file reads at once.
constexpr std::size_t kWalkReadAhead = 128 * 1024;

// One index entry and its place: entry `number` starts at byte 8 * number.
// No member initialisers: the blocks of them a lookup reads into are not
// cleared first (write `IndexEntry e{}` for a zeroed one).
struct IndexEntry {
  std::uint64_t number;
  std::int32_t key_hash;
  std::uint32_t key_offset;
};

// The order of the walks beside the data file: by KeyOffset, then by the
// entry's place in the index.
inline bool InOffsetOrder(const IndexEntry& a, const IndexEntry& b) {
  return a.key_offset != b.key_offset ? a.key_offset < b.key_offset
                                      : a.number < b.number;
}

// Nodes of the top of the binary search's tree that are kept: node 1 is
// the middle of the whole index, nodes 2k and 2k + 1 the middles of the
// lower and upper halves of node k's range.
constexpr int kSearchTreeNodes = 64;

struct IndexFile {
  std::string name;
  common::PositionedFile file;
  std::uint64_t size = 0;
  std::uint64_t entry_count = 0;  // whole entries: size / 8
  std::uint64_t reads = 0;        // positioned reads made, for the tests
  std::uint64_t bytes_read = 0;   // and the bytes they read
  // The entries the search met at the top of its tree, bit k of
  // `tree_known` set for node k: every lookup passes the same few, so
  // many lookups in one run read each of them once.
  IndexEntry tree[kSearchTreeNodes];
  std::uint64_t tree_known = 0;
  // The whole index, once MapDatabaseWhole has mapped it.
  common::MappedFile whole;
};

struct DataFile {
  std::string name;
  common::PositionedFile file;
  std::uint64_t size = 0;
  std::uint64_t reads = 0;       // positioned reads made, for the tests
  std::uint64_t bytes_read = 0;  // and the bytes they read
  // Bytes [window_offset, window_offset + window_length) of the file, in
  // a buffer of window_size bytes (a page at first, room for the longest
  // record after the read-ahead once a record needs more), made at the
  // first read and not cleared: a lookup touches only the pages it reads
  // into, and its small buffer comes from the heap without a mapping or
  // an extension of its own.
  std::unique_ptr<std::uint8_t[]> window;
  std::size_t window_size = 0;
  std::uint64_t window_offset = 0;
  std::size_t window_length = 0;
  // How much a refill reads at least: a little for lookups, which read
  // only the records they print, so that a short record takes one read;
  // much for a walk through the whole file.
  std::size_t read_ahead = 512;
  // The whole file, once MapDatabaseWhole has mapped it: records are found
  // there instead of in the window.
  common::MappedFile whole;
};

struct Database {
  IndexFile index;
  DataFile data;
};

// The case of a database's extensions: NAME.IDX and NAME.DBS as dbcomp
// writes them for NAME.DBL, name.idx and name.dbs for name.dbl; kAsFound
// is upper case unless only the lower-case index exists.
enum class ExtensionCase { kAsFound, kUpper, kLower };

// The base name that NAME stands for: NAME without a final ".DBL", ".DBS"
// or ".IDX" or the same in lower case, whose case goes into `extensions`;
// else NAME itself, and kAsFound.
std::string BaseNameOf(const std::string& name, ExtensionCase& extensions);

// The file names of a database: the base name with ".IDX" and ".DBS", in
// lower case for kLower.
std::string IndexFileNameFor(const std::string& base, ExtensionCase extensions);
std::string DataFileNameFor(const std::string& base, ExtensionCase extensions);

// What dbcomp's temporary names add to NAME.DBS and NAME.IDX while it
// replaces them: it renames NAME.DBS.new into place first, so NAME.IDX.new
// without NAME.DBS.new is the new pair's index, not yet renamed over
// NAME.IDX by a run that was stopped.
constexpr const char kWaitingSuffix[] = ".new";

// Whether the index of `base` waits under its temporary name so (a
// regular file: dbcomp removes anything else found under the name).
bool IndexWaitsForRename(const std::string& base, ExtensionCase extensions);

// Opens both files and takes their sizes; a file that cannot be opened
// ends the run. An index that waits for its rename is the one read, with a
// warning that tells to run dbcomp. kAsFound is settled first.
void OpenDatabase(Output& out, const std::string& base, Database& db,
                  ExtensionCase extensions = ExtensionCase::kAsFound);

// Closes both files, unmapping them.
void CloseDatabase(Database& db);

// Whether the index was modified before the data file. dbcomp writes the
// data file first, so such an index was left by an earlier compilation.
bool IndexOlderThanData(const Database& db);

// What IndexOlderThanData means, for a problem or a warning line.
std::string IndexOlderText(const Database& db);

// Warns when the index is older than the data file: whatever it finds may
// be wrong.
void WarnIfIndexOlder(Output& out, const Database& db);

// Ends the run when the index size is not a multiple of 8: a cut index
// cannot be trusted for a lookup or a dump (the check tells more).
void RefuseUnevenIndex(const IndexFile& index);

// The largest file MapDatabaseWhole maps whole: dbcomp's index is at most
// 120,000 bytes (15000 entries), its data files rarely above a few MB.
constexpr std::uint64_t kWholeFileLimit = 8 * 1024 * 1024;

// Maps the index and the data file, those not larger than kWholeFileLimit,
// for a run that looks up many words: a lookup then finds its entries and
// records in memory instead of making a read for each probe and record. A
// file that cannot be mapped is read as before. A mapped file cut shorter
// under the run, or one whose disk fails, ends it (exit code 2).
void MapDatabaseWhole(Database& db);

// Decodes the 8 bytes of an index entry.
IndexEntry DecodeIndexEntry(const std::uint8_t* bytes, std::uint64_t number);

// Reads entry `number` (below entry_count).
IndexEntry ReadIndexEntry(IndexFile& index, std::uint64_t number);

// Reads up to `count` entries from `first` on; returns how many (fewer
// only at the last whole entry).
std::size_t ReadIndexEntries(IndexFile& index, std::uint64_t first,
                             IndexEntry* entries, std::size_t count);

// Bytes [offset, offset + count) of the data file, which the caller has
// found to lie within the file; count is at most kMaxRecordLength. Valid
// until the next call. Bytes of the window from `offset` on are kept, so
// no byte is read twice for a record that starts in the window.
const std::uint8_t* ReadDataBytes(DataFile& data, std::uint64_t offset,
                                  std::size_t count);

}  // namespace dbfind
