#include "dbfind/check.h"

#include <vector>

#include "dbfind/dump.h"
#include "dbfind/entry_stream.h"
#include "dbfind/record.h"

namespace dbfind {

namespace {

struct CheckState {
  Output& out;
  Database& db;
  std::uint64_t problems = 0;
  std::uint64_t records = 0;            // records found in the chain
  std::uint64_t line_feed_strings = 0;  // stored strings holding an LF
  StringCount invalid_text{};  // stored strings that are no text of the set
};

// The line "FILE: offset N: TEXT", not counted.
void ReportLine(CheckState& check, const std::string& file,
                std::uint64_t offset, const std::string& text) {
  Emit(check.out, file);
  Emit(check.out, ": offset ");
  EmitNumber(check.out, static_cast<std::int64_t>(offset));
  Emit(check.out, ": ");
  Emit(check.out, text);
  Emit(check.out, "\n");
  FlushOutputIfLarge(check.out);
}

void Report(CheckState& check, const std::string& file, std::uint64_t offset,
            const std::string& text) {
  ReportLine(check, file, offset, text);
  ++check.problems;
}

// A stored line with a line feed is well-formed, but in a source with CR
// line ends it is rare: most often the source had LF line ends, which the
// compiler reads as ordinary characters of one long line.
void NoteLineFeeds(CheckState& check, const RecordPlace& place,
                   const StringCount& found) {
  if (found.strings == 0) return;
  ReportLine(check, check.db.data.name, found.first_offset,
             "warning: " + std::to_string(found.strings) +
                 (found.strings == 1 ? " stored line or word"
                                     : " stored lines or words") +
                 " of the record at " + std::to_string(place.offset) +
                 (found.strings == 1 ? " holds" : " hold") +
                 " a line feed (byte 10)");
  check.line_feed_strings += found.strings;
}

// Notes what is of note in the text of a well-formed record.
void NoteStoredText(CheckState& check, const RecordPlace& place) {
  StoredTextNotes notes = NoteStoredText(place, check.out.encoding);
  NoteLineFeeds(check, place, notes.line_feeds);
  if (notes.invalid.strings > 0 && check.invalid_text.strings == 0) {
    check.invalid_text.first_offset = notes.invalid.first_offset;
  }
  check.invalid_text.strings += notes.invalid.strings;
}

// Text that is not valid in the encoding is no fault of the files: the
// encoding given may be the wrong one, or the source mixed sets.
void WarnOfInvalidText(CheckState& check) {
  const StringCount& invalid = check.invalid_text;
  if (invalid.strings == 0) return;
  ReportLine(check, check.db.data.name, invalid.first_offset,
             "warning: " + std::to_string(invalid.strings) +
                 (invalid.strings == 1 ? " stored line or word is"
                                       : " stored lines or words are") +
                 " not valid " +
                 std::string(check.out.encoding.database->name) +
                 " text (the first starts here): is --encoding right?");
}

void AdviseOnLineFeeds(CheckState& check) {
  if (check.line_feed_strings == 0) return;
  Emit(check.out, check.db.data.name);
  Emit(check.out, ": warning: ");
  EmitNumber(check.out, static_cast<std::int64_t>(check.line_feed_strings));
  Emit(check.out, check.line_feed_strings == 1 ? " stored line or word holds"
                                               : " stored lines or words hold");
  Emit(check.out,
       " line feeds: the source probably had Linux line ends (LF alone), "
       "which dbcomp reads as part of a line; compile it with dbcomp --lf\n");
}

void ReportEntry(CheckState& check, const IndexEntry& e,
                 const std::string& text) {
  Report(check, check.db.index.name, e.number * kIndexEntrySize,
         "KeyOffset " + std::to_string(e.key_offset) + " " + text);
}

// The size, the order of KeyHash values and KeyOffsets past the data; the
// entries go on to `stream` from this one pass over the index.
void CheckIndexAlone(CheckState& check, EntryStream& stream) {
  IndexFile& index = check.db.index;
  if (index.size % kIndexEntrySize != 0) {
    Report(check, index.name, index.entry_count * kIndexEntrySize,
           std::to_string(index.size % kIndexEntrySize) +
               (index.size % kIndexEntrySize == 1 ? " byte" : " bytes") +
               " after the last whole entry: the size " +
               std::to_string(index.size) + " is not a multiple of 8");
  }
  std::vector<IndexEntry> chunk(8192);
  bool first = true;
  std::int32_t previous = 0;
  for (std::uint64_t at = 0; at < index.entry_count;) {
    std::size_t n = ReadIndexEntries(index, at, chunk.data(), chunk.size());
    at += n;
    for (std::size_t i = 0; i < n; ++i) {
      const IndexEntry& e = chunk[i];
      if (!first && e.key_hash < previous) {
        Report(check, index.name, e.number * kIndexEntrySize,
               "KeyHash " + std::to_string(e.key_hash) +
                   " is less than the KeyHash " + std::to_string(previous) +
                   " of the entry before it");
      }
      if (e.key_offset >= check.db.data.size) {
        ReportEntry(check, e,
                    "is past the end of " + check.db.data.name + " (size " +
                        std::to_string(check.db.data.size) + ")");
      }
      previous = e.key_hash;
      first = false;
    }
    AddEntries(stream, chunk.data(), n);
  }
}

std::string InsideRecord(std::uint64_t start, std::uint64_t length) {
  return "is not the start of a record: it falls inside the record at " +
         std::to_string(start) + " (Length " + std::to_string(length) + ")";
}

// Entries that come before `offset` in the stream and are no record start:
// they fall inside the record at `start` of `length` bytes.
void ReportEntriesBefore(CheckState& check, EntryStream& stream,
                         std::uint64_t offset, std::uint64_t start,
                         std::uint64_t length) {
  const IndexEntry* e;
  while ((e = PeekEntry(stream)) && e->key_offset < offset) {
    if (e->key_offset < check.db.data.size) {  // else reported already
      ReportEntry(check, *e, InsideRecord(start, length));
    }
    SkipEntry(stream);
  }
}

// Walks the records from byte 0 beside the entries in KeyOffset order.
void CheckRecords(CheckState& check, EntryStream& stream) {
  DataFile& data = check.db.data;
  data.read_ahead = kWalkReadAhead;
  std::vector<Problem> problems;
  std::uint64_t offset = 0;
  std::uint64_t previous_start = 0;
  std::uint64_t previous_length = 0;
  bool broken = false;
  while (offset < data.size) {
    RecordPlace place;
    ReadRecordAt(data, offset, place);
    ReportEntriesBefore(check, stream, offset, previous_start, previous_length);
    if (!place.readable) {
      Report(check, data.name, place.problem.offset, place.problem.text);
      broken = true;
      break;
    }
    std::uint64_t leading = 0;
    const IndexEntry* e;
    while ((e = PeekEntry(stream)) && e->key_offset == offset) {
      ++leading;
      SkipEntry(stream);
    }
    if (leading == 0) {
      Report(check, data.name, offset,
             "no index entry leads to the record at " + std::to_string(offset));
    }
    problems.clear();
    CheckRecordBody(place, problems);
    for (const Problem& p : problems)
      Report(check, data.name, p.offset, p.text);
    if (problems.empty()) NoteStoredText(check, place);
    ++check.records;
    previous_start = offset;
    previous_length = place.header.length;
    offset += place.header.length;
  }
  if (broken) {
    // One line for all of them: a break near the start would otherwise
    // bury its cause under a line per entry.
    std::uint64_t beyond = 0;
    const IndexEntry* e;
    while ((e = PeekEntry(stream)) && e->key_offset < data.size) {
      ++beyond;
      SkipEntry(stream);
    }
    if (beyond > 0) {
      Report(check, data.name, offset,
             std::to_string(beyond) +
                 (beyond == 1 ? " index entry leads" : " index entries lead") +
                 " to this offset or beyond, past the break in the chain of "
                 "records, and cannot be checked");
    }
  } else {
    ReportEntriesBefore(check, stream, data.size, previous_start,
                        previous_length);
  }
  // Entries past the end of the data were reported with the index.
}

}  // namespace

std::uint64_t CheckDatabase(Output& out, Database& db,
                            const std::string& base) {
  CheckState check{out, db};
  if (IndexOlderThanData(db))
    Report(check, db.index.name, 0, IndexOlderText(db));
  EntryStream stream;
  StartEntryStream(stream);
  CheckIndexAlone(check, stream);
  CheckRecords(check, stream);
  EndEntryStream(stream);
  AdviseOnLineFeeds(check);
  WarnOfInvalidText(check);
  Emit(out, base);
  if (check.problems == 0) {
    Emit(out, ": sound: ");
    EmitNumber(out, static_cast<std::int64_t>(db.index.entry_count));
    Emit(out,
         db.index.entry_count == 1 ? " index entry, " : " index entries, ");
    std::uint64_t records = check.records;
    EmitNumber(out, static_cast<std::int64_t>(records));
    Emit(out, records == 1 ? " record, " : " records, ");
    EmitNumber(out, static_cast<std::int64_t>(db.data.size));
    Emit(out, " bytes of data\n");
  } else {
    Emit(out, ": ");
    EmitNumber(out, static_cast<std::int64_t>(check.problems));
    Emit(out, check.problems == 1 ? " problem\n" : " problems\n");
  }
  return check.problems;
}

}  // namespace dbfind
