/*
 * Walks the data file from its first byte, with the index entries beside it in KeyOffset order,
 * and writes both as text in one pass. Each record is read and checked before any of it is
 * written; entries that point below its start come out first as strays, then those that point at
 * it go on its KeyHash line. Whatever is left after the last record is stray too. A record that
 * fails its check throws, so no summary follows the records already written.
 */
#include "dbfind/dump.h"

#include <string>
#include <vector>

#include "dbfind/entry_stream.h"
#include "dbfind/record.h"

namespace dbfind {

namespace {

void EmitStray(Output& out, const Database& db, const IndexEntry& e,
               const char* why, std::uint64_t& strays) {
  ++strays;
  Emit(out, "stray index entry at ");
  Emit(out, db.index.name);
  Emit(out, " offset ");
  EmitNumber(out, static_cast<std::int64_t>(e.number * kIndexEntrySize));
  Emit(out, ": KeyHash ");
  EmitNumber(out, e.key_hash);
  Emit(out, ", KeyOffset ");
  EmitNumber(out, e.key_offset);
  Emit(out, " ");
  Emit(out, why);
  Emit(out, "\n");
  FlushOutputIfLarge(out);  // a run of them may be millions long
}

// The failure of a record the dump cannot go past.
common::Failure ProblemFailure(const std::string& name,
                               const Problem& problem) {
  return FindFailure(name, "offset " + std::to_string(problem.offset) + ": " +
                               problem.text + " (dbfind --check tells more)");
}

}  // namespace

void DumpDatabase(Output& out, Database& db, bool hex) {
  RefuseUnevenIndex(db.index);
  // Set before the first data read: ReadDataBytes takes both the size of its window and the length
  // of its refills from it.
  db.data.read_ahead = kWalkReadAhead;
  EntryStream stream;
  StartEntryStream(stream);
  LoadEntryStream(db.index, stream);
  std::vector<Problem> problems;
  std::uint64_t records = 0;
  std::uint64_t strays = 0;
  std::uint64_t offset = 0;
  while (offset < db.data.size) {
    RecordPlace place;
    ReadRecordAt(db.data, offset, place);
    // The walk cannot go past an unreadable record, because the next offset comes from this one's
    // Length.
    if (!place.readable) throw ProblemFailure(db.data.name, place.problem);
    problems.clear();
    CheckRecordBody(place, problems);
    if (!problems.empty()) throw ProblemFailure(db.data.name, problems.front());
    const IndexEntry* e;
    // An entry still here below `offset` matched no earlier record: with records at 0 and 10,
    // KeyOffset 3 is passed over at 0 and written before the record at 10.
    while ((e = PeekEntry(stream)) && e->key_offset < offset) {
      EmitStray(out, db, *e, "falls inside the record before", strays);
      SkipEntry(stream);
    }
    EmitRecordHeader(out, place);
    Emit(out, "  KeyHash:");
    bool any = false;
    while ((e = PeekEntry(stream)) && e->key_offset == offset) {
      Emit(out, any ? ", " : " ");
      EmitNumber(out, e->key_hash);
      any = true;
      SkipEntry(stream);
      FlushOutputIfLarge(out);  // one record may have millions of entries
    }
    Emit(out, any ? "\n" : " none (no index entry leads to this record)\n");
    EmitRecordBody(out, place, hex);
    FlushOutputIfLarge(out);
    ++records;
    offset += place.header.length;
  }
  const IndexEntry* e;
  while ((e = PeekEntry(stream))) {
    // A KeyOffset equal to the data size already counts as past the end, so with an empty data
    // file each entry gets that text.
    EmitStray(out, db, *e,
              e->key_offset < db.data.size ? "falls inside the last record"
                                           : "is past the end of the data",
              strays);
    SkipEntry(stream);
  }
  EndEntryStream(stream);
  EmitNumber(out, static_cast<std::int64_t>(records));
  Emit(out, records == 1 ? " record, " : " records, ");
  EmitNumber(out, static_cast<std::int64_t>(db.data.size));
  Emit(out, " bytes, ");
  EmitNumber(out, static_cast<std::int64_t>(db.index.entry_count));
  Emit(out, db.index.entry_count == 1 ? " index entry\n" : " index entries\n");
  if (strays > 0) {
    Warn(out, db.index.name,
         std::to_string(strays) +
             (strays == 1 ? " entry leads" : " entries lead") +
             " to no record start, so the index may not belong to " +
             db.data.name + " (dbfind --check tells more)");
  }
}

}  // namespace dbfind
