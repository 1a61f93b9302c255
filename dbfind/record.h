// Records of the data file as dbfind finds them: a RecordHeader and a body
// of ShortStrings or, for an icon item, raw bytes (format/file_format.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dbfind/database.h"
#include "dbfind/encoding.h"
#include "dbfind/output.h"
#include "format/file_format.h"

namespace dbfind {

// A fault found in a file, at a byte offset of it.
struct Problem {
  std::uint64_t offset = 0;
  std::string text;
};

// A record as found at an offset of the data file. `readable` is false
// when its header or Length leaves no record there (then `problem` says
// why and nothing after it can be found); `bytes` holds header.length
// bytes otherwise.
struct RecordPlace {
  std::uint64_t offset = 0;
  format::RecordHeader header;
  const std::uint8_t* bytes = nullptr;
  bool readable = false;
  Problem problem;
};

// Reads the record that starts at `offset` of the data file.
void ReadRecordAt(DataFile& data, std::uint64_t offset, RecordPlace& place);

// Appends to `problems` what is wrong with the fields and body of a
// readable record: ShortStrings that run past it, bytes left over, counts
// that do not agree with its kind.
void CheckRecordBody(const RecordPlace& place, std::vector<Problem>& problems);

// Whether the bytes after a readable record can start another record (a
// header with Length 8 or more that fits the file, Reserved 0), or the
// file ends there, as after every record of a sound data file. Reads the
// next header, so `place.bytes` is no longer valid.
bool FollowedByRecord(DataFile& data, const RecordPlace& place);

// The ShortStrings of a record that passed CheckRecordBody holding a line
// feed: how many, and the offset of the first one.
// How many of a record's ShortStrings have something, and where the first
// one starts.
struct StringCount {
  std::size_t strings = 0;
  std::uint64_t first_offset = 0;
};

// What is of note in the ShortStrings (words and lines, not an icon's
// bytes) of a record that is well-formed.
struct StoredTextNotes {
  StringCount line_feeds;  // strings that hold a line feed
  StringCount invalid;     // strings that are no text of the database's set
};

// Walks the record's ShortStrings once for StoredTextNotes.
StoredTextNotes NoteStoredText(const RecordPlace& place,
                               const Encoding& encoding);

// Writes the line "record at OFFSET: Type T, Param P, Words W, Length L,
// Lines N", marked "(header only)" for a header-only record.
void EmitRecordHeader(Output& out, const RecordPlace& place);

// Writes the body decoded: a line per word and per line, an icon's byte
// count and, with `hex`, a hex dump of the icon bytes. The record must have
// passed CheckRecordBody.
void EmitRecordBody(Output& out, const RecordPlace& place, bool hex);

}  // namespace dbfind
