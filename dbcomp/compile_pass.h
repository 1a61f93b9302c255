// The compile pass: reads the source once, writes every record to the data
// file and enters every key word in the KeyTable, in source order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/console.h"
#include "common/files.h"
#include "common/text_file.h"
#include "dbcomp/file_names.h"
#include "dbcomp/output_block.h"
#include "dbcomp/work_areas.h"
#include "format/file_format.h"
#include "format/scanner.h"

namespace dbcomp {

// Word 1 of the current key line, as normalised.
using KeyName = common::ShortString<format::kMaxWordLength>;

// The state of the compile pass. The source's read buffer makes it large,
// so the main flow keeps it in static storage.
struct CompileState {
  common::TextFile source;
  common::FileHandle data_file;
  // Gathers the records for large writes (the command line); null: one
  // write(2) per record, as the dialogue writes them.
  OutputBlock* data_block = nullptr;
  format::SourceLine source_line;
  format::WordList word_list;
  format::RecordHeader record_header;
  std::uint16_t record_length = 0;  // bytes assembled, header included
  std::uint32_t data_position = 0;  // where the next record begins
  KeyName key_name;
  // How the source's lines end (set by the caller); the dialogue's rule
  // unless the command line asks for another.
  common::LineEnds line_ends = common::LineEnds::kDos;
  // An icon missing as KEYWORD.ICN is looked for as keyword.icn (set by
  // the command line).
  bool lower_case_icons = false;
  // Key words of the source that got no KeyTable entry because it was full:
  // the rest of the key line that filled it and the words of every later
  // key line (counted up to the end of the source or its end line).
  std::uint32_t keys_left_out = 0;
};

// Creates the data file, compiles the source named in `names` into it and
// fills entries 1 to key_count of `keys`; both files are closed on return.
// Writes one console line per item built, and a last line when key words
// were left out because the KeyTable was full.
void CompilePass(common::Console& console, const FileNames& names,
                 KeyTable& keys, RecordBuffer& record_buffer,
                 CompileState& state);

// The same pass into state.data_file, which the caller opened (a new file
// of the command line's replacement) and which stays open, all its records
// written when the pass returns.
void CompilePassInto(common::Console& console, const FileNames& names,
                     KeyTable& keys, RecordBuffer& record_buffer,
                     CompileState& state);

}  // namespace dbcomp
