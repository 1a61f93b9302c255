// The index file: one 8-byte IndexRecord per KeyTable entry, in the order
// of the sorted table, and its listing on the screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/console.h"
#include "common/output_line.h"
#include "dbcomp/file_names.h"
#include "dbcomp/output_block.h"
#include "dbcomp/work_areas.h"
#include "format/file_format.h"

namespace dbcomp {

// The number k of a listing line's entry as decimal text, stepped on with
// the listing: one digit changes on most lines, where writing k out afresh
// costs a third of the line.
struct EntryNumberText {
  char digits[8] = {'0'};  // the first `length` are the number's
  int length = 1;
};

// Adds 1 to `number` (at most 15000, so never past 8 digits).
void StepEntryNumber(EntryNumberText& number);

// Sets `line` to the listing line of entry `k`: k, the KeyHash in 8
// columns and the KeyOffset in 16, joined by commas, and the line end.
void FormatListingLine(common::OutputLine& line, const EntryNumberText& k,
                       const format::IndexRecord& record);

// Creates the index file, writes and lists every entry, waits for Enter
// and closes the file.
void WriteIndexFile(common::Console& console, const FileNames& names,
                    const KeyTable& keys);

// The same pass into `index`, which the caller opened (a new file of the
// command line's replacement) and which stays open; the records go
// through `block`, all written when the pass returns.
void WriteIndexInto(common::Console& console, const KeyTable& keys,
                    const common::FileHandle& index, OutputBlock& block);

}  // namespace dbcomp
