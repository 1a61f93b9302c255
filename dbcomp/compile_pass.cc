#include "dbcomp/compile_pass.h"

#include <cstring>
#include <string_view>

#include "common/output_line.h"
#include "common/run_error.h"
#include "dbcomp/dialogue.h"
#include "format/key_hash.h"

namespace dbcomp {

namespace {

constexpr common::Site kSiteCreateData{0x0011, 0x0001};
constexpr common::Site kSiteOpenSource{0x0011, 0x0002};
constexpr common::Site kSiteReadSource{0x0011, 0x0003};
constexpr common::Site kSiteWriteRecord{0x0011, 0x0004};
constexpr common::Site kSiteCloseData{0x0011, 0x0005};
constexpr common::Site kSiteCloseSource{0x0011, 0x0006};
constexpr common::Site kSiteOpenIcon{0x0011, 0x0007};
constexpr common::Site kSiteReadIcon{0x0011, 0x0009};
constexpr common::Site kSiteCloseIcon{0x0011, 0x000A};

constexpr std::string_view kEndLine = ".EOF";

void ReadSourceLine(CompileState& state) {
  common::ReadTextLine(state.source, state.source_line, kSiteReadSource);
}

bool AtEndOfSource(CompileState& state) {
  return common::AtEndOfText(state.source, kSiteReadSource);
}

// The line's first character, or 0 for an empty line (no line kind
// starts with 0, so an empty line counts as an ordinary line).
char FirstCharacter(const format::SourceLine& line) {
  return line.empty() ? '\0' : line.at(1);
}

// Reads the next line of an index or text item, passing over dot lines;
// false at the end of the source or at a key line, which stays in the
// SourceLine to start the next record. The end is looked for before each
// read.
bool NextItemLine(CompileState& state) {
  while (!AtEndOfSource(state)) {
    ReadSourceLine(state);
    char first = FirstCharacter(state.source_line);
    if (first == ':') return false;
    if (first != '.') return true;
  }
  return false;
}

// Ends the run when a record would pass the end of the RecordBuffer. The
// records written so far stay in the data file, which is closed; no index
// file is written.
[[noreturn]] void StopRecordTooLong(common::Console& console,
                                    CompileState& state) {
  common::OutputLine line;
  common::PutText(line, "Record of key \"");
  common::PutText(line, state.key_name.view());
  common::PutText(line, "\" longer than ");
  common::PutNumber(line, static_cast<std::int64_t>(kRecordBufferSize));
  common::PutText(line, " bytes: compilation stopped");
  common::PutLineEnd(line);
  common::WriteRefusal(console, line.view());
  common::CloseFile(state.data_file, kSiteCloseData);
  throw common::ReportedFailure(kRefusedExitCode);
}

// Ends the run unless `count` more bytes fit in the RecordBuffer.
void CheckRoom(common::Console& console, CompileState& state,
               std::uint64_t count) {
  if (state.record_length + count > kRecordBufferSize) {
    StopRecordTooLong(console, state);
  }
}

// Appends a ShortString as its length byte and its characters.
void AppendString(common::Console& console, RecordBuffer& record_buffer,
                  CompileState& state, std::string_view text) {
  CheckRoom(console, state, text.size() + 1);
  std::uint8_t* out = record_buffer.bytes + state.record_length;
  out[0] = static_cast<std::uint8_t>(text.size());
  std::memcpy(out + 1, text.data(), text.size());
  state.record_length =
      static_cast<std::uint16_t>(state.record_length + 1 + text.size());
}

// Interprets the SourceLine as a type line: sets Type, Param and Words and
// appends the parameter words (word 3 onward) for types 2 to 255.
void ReadTypeLine(common::Console& console, RecordBuffer& record_buffer,
                  CompileState& state) {
  format::RecordHeader& header = state.record_header;
  header = format::RecordHeader{};
  header.type = format::kTextItem;
  format::NormaliseLine(state.source_line);
  format::SplitWords(state.source_line.view(), state.word_list);
  int n = state.word_list.word_count;
  if (n < 2) return;
  header.type = format::NumericField(state.word_list.word(1).view());
  header.param = format::NumericField(state.word_list.word(2).view());
  if (header.type == format::kSingleLineItem ||
      header.type == format::kIndexItem)
    return;
  header.words = static_cast<std::uint8_t>(n - 2);
  for (int w = 3; w <= n; ++w) {
    AppendString(console, record_buffer, state, state.word_list.word(w).view());
  }
}

// A record of one line: the SourceLine as it stands.
void AddSingleLineItem(common::Console& console, RecordBuffer& record_buffer,
                       CompileState& state) {
  common::WriteText(console, "Single line data item\r\n");
  format::RecordHeader& header = state.record_header;
  header.type = format::kSingleLineItem;
  header.param = 0;
  header.words = 0;
  header.lines = 1;
  header.reserved = 0;
  AppendString(console, record_buffer, state, state.source_line.view());
}

// The words of the lines up to the next key line, case kept; dot lines
// are skipped.
void AddIndexItem(common::Console& console, RecordBuffer& record_buffer,
                  CompileState& state) {
  common::WriteText(console, "Index item\r\n");
  while (NextItemLine(state)) {
    format::SplitWords(state.source_line.view(), state.word_list);
    int n = state.word_list.word_count;
    for (int w = 1; w <= n; ++w) {
      AppendString(console, record_buffer, state,
                   state.word_list.word(w).view());
    }
    state.record_header.words =
        static_cast<std::uint8_t>(state.record_header.words + n);
  }
}

// Whether the longest line and its length byte fit behind the record so
// far.
bool LongestLineFits(const CompileState& state) {
  return kRecordBufferSize - state.record_length >=
         1 + format::SourceLine::kCapacity;
}

// Reads the next line of a text item where it would be stored, behind the
// record so far and a place for its length byte (the longest line fits
// there). A text line is stored and the place of its length byte
// returned; a key or dot line is moved to the SourceLine and 0 returned.
std::size_t AddTextLineInPlace(RecordBuffer& record_buffer,
                               CompileState& state) {
  std::size_t at = state.record_length;
  char* line = reinterpret_cast<char*>(record_buffer.bytes) + at + 1;
  std::size_t length = common::ReadTextLine(
      state.source, line, format::SourceLine::kCapacity, kSiteReadSource);
  if (length > 0 && (line[0] == ':' || line[0] == '.')) {
    common::AssignText(state.source_line, {line, length});
    return 0;
  }
  record_buffer.bytes[at] = static_cast<std::uint8_t>(length);
  state.record_length = static_cast<std::uint16_t>(at + 1 + length);
  ++state.record_header.lines;
  return at;
}

// The lines up to the next key line, each stored whole; dot lines are
// skipped. While the longest line fits, a line is read where it is stored,
// which saves a copy of every line; the SourceLine ends as if every line
// had been read into it (the item's last line is copied there).
void AddTextItem(common::Console& console, RecordBuffer& record_buffer,
                 CompileState& state, bool announce) {
  if (announce) common::WriteText(console, "Text item\r\n");
  std::size_t stored_at = 0;  // the last line's place when read in place
  while (!AtEndOfSource(state)) {
    if (LongestLineFits(state)) {
      stored_at = AddTextLineInPlace(record_buffer, state);
      if (stored_at != 0) continue;
    } else {
      stored_at = 0;
      ReadSourceLine(state);
    }
    char first = FirstCharacter(state.source_line);
    if (first == ':') return;
    if (first == '.') continue;
    AppendString(console, record_buffer, state, state.source_line.view());
    ++state.record_header.lines;
  }
  if (stored_at != 0) {
    const std::uint8_t* last = record_buffer.bytes + stored_at;
    common::AssignText(state.source_line,
                       {reinterpret_cast<const char*>(last + 1), last[0]});
  }
}

// The name of the icon file of `key_name` beside the source: KEYNAME.ICN,
// or keyname.icn when `lower_case`.
void FormIconName(const FileName& directory, const KeyName& key_name,
                  bool lower_case, FileName& icon_name) {
  common::AssignText(icon_name, directory.view());
  if (!lower_case) {
    common::AppendText(icon_name, key_name.view());
    common::AppendText(icon_name, ".ICN");
    return;
  }
  // Key words are upper-cased in ASCII only, so they are lowered so too.
  char lowered[KeyName::kCapacity];
  std::string_view key = key_name.view();
  for (std::size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    lowered[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  common::AppendText(icon_name, std::string_view(lowered, key.size()));
  common::AppendText(icon_name, ".icn");
}

// Opens the icon file of `key_name`: KEYNAME.ICN, or keyname.icn when
// `lower_case_too` and only that one exists. The usual name is opened
// straight away: a look for it first was a system call per icon.
common::FileHandle OpenIconFile(const FileName& directory,
                                const KeyName& key_name, bool lower_case_too,
                                std::uint64_t& size) {
  FileName icon_name;
  FormIconName(directory, key_name, false, icon_name);
  if (!lower_case_too) {
    return common::OpenRegularFile(icon_name.view(), kSiteOpenIcon, size);
  }
  common::FileHandle icon;
  if (common::OpenRegularFileIfThere(icon_name.view(), kSiteOpenIcon, size,
                                     icon)) {
    return icon;
  }
  FileName lower;
  FormIconName(directory, key_name, true, lower);
  // Neither there: the failure names the usual name.
  if (common::NameExists(lower.view())) icon_name = lower;
  return common::OpenRegularFile(icon_name.view(), kSiteOpenIcon, size);
}

// The bytes of the file KEYNAME.ICN, after the parameter words. Its size
// is checked before anything is read into the RecordBuffer.
void AddIconItem(common::Console& console, RecordBuffer& record_buffer,
                 CompileState& state, const FileName& directory) {
  const KeyName& key_name = state.key_name;
  common::OutputLine line;
  common::PutText(line, "Icon ");
  common::PutText(line, key_name.view());
  common::PutLineEnd(line);
  common::WriteText(console, line.view());

  std::uint64_t size;
  common::FileHandle icon =
      OpenIconFile(directory, key_name, state.lower_case_icons, size);
  CheckRoom(console, state, size);
  common::ReadBlock(icon, record_buffer.bytes + state.record_length,
                    static_cast<std::size_t>(size), kSiteReadIcon);
  state.record_length = static_cast<std::uint16_t>(state.record_length + size);
  common::CloseFile(icon, kSiteCloseIcon);
}

// Builds the item that the record line names.
void CompileRecordBody(common::Console& console, const FileNames& names,
                       RecordBuffer& record_buffer, CompileState& state) {
  switch (FirstCharacter(state.source_line)) {
    case '.':
    case ':':
      return;  // header-only record
    case '>':
      ReadTypeLine(console, record_buffer, state);
      switch (state.record_header.type) {
        case format::kSingleLineItem:
          AddSingleLineItem(console, record_buffer, state);
          return;
        case format::kIndexItem:
          AddIndexItem(console, record_buffer, state);
          return;
        case format::kQuietTextItem:
          AddTextItem(console, record_buffer, state, false);
          return;
        case format::kIconItem:
          AddIconItem(console, record_buffer, state, names.directory);
          return;
        default:
          AddTextItem(console, record_buffer, state, true);
          return;
      }
    default:
      AddSingleLineItem(console, record_buffer, state);
      return;
  }
}

// Makes one KeyTable entry per word of the normalised key line (one for
// the empty word when it has none), stopping at the table's capacity.
void EnterKeyWords(KeyTable& keys, CompileState& state) {
  const format::WordList& words = state.word_list;
  int n = words.word_count;
  for (int i = 1;; ++i) {
    ++keys.key_count;
    HashOf(keys, keys.key_count) = format::HashKeyWord(words.word(i).view());
    OffsetOf(keys, keys.key_count) = state.data_position;
    if (!(i < n && keys.key_count < kMaxKeys)) {
      if (i < n) state.keys_left_out += static_cast<std::uint32_t>(n - i);
      break;
    }
  }
}

// Compiles the record that the key line in the SourceLine starts and
// writes it to the data file in one write.
void CompileRecord(common::Console& console, const FileNames& names,
                   KeyTable& keys, RecordBuffer& record_buffer,
                   CompileState& state) {
  format::NormaliseLine(state.source_line);
  format::SplitWords(state.source_line.view(), state.word_list);
  common::AssignText(state.key_name, state.word_list.word(1).view());
  EnterKeyWords(keys, state);

  state.record_header = format::RecordHeader{};
  state.record_length = format::kRecordHeaderSize;
  ReadSourceLine(state);  // the record line; empty at the end of the source
  CompileRecordBody(console, names, record_buffer, state);

  state.record_header.length = state.record_length;
  format::EncodeRecordHeader(state.record_header, record_buffer.bytes);
  if (state.data_block != nullptr) {
    WriteGathered(state.data_file, *state.data_block, record_buffer.bytes,
                  state.record_length, kSiteWriteRecord);
  } else {
    common::WriteBlock(state.data_file, record_buffer.bytes,
                       state.record_length, kSiteWriteRecord);
  }
  state.data_position += state.record_length;
}

// Reads on after the KeyTable has filled up, to count the key words of the
// key lines not compiled: the one in the SourceLine (a record line that is
// a key line) and those that follow; a key line without words would enter
// the empty word. Nothing more is compiled; the count stops at the end of
// the source or at an end line.
void CountKeysLeftOut(common::Console& console, CompileState& state) {
  for (;;) {
    if (FirstCharacter(state.source_line) == ':') {
      format::NormaliseLine(state.source_line);
      format::SplitWords(state.source_line.view(), state.word_list);
      int n = state.word_list.word_count;
      state.keys_left_out += static_cast<std::uint32_t>(n > 0 ? n : 1);
    }
    if (AtEndOfSource(state) || state.source_line.view() == kEndLine) break;
    ReadSourceLine(state);
  }
  if (state.keys_left_out == 0) return;
  common::OutputLine line;
  common::PutText(line, "Key table full, key words left out: ");
  common::PutNumber(line, state.keys_left_out);
  common::PutLineEnd(line);
  common::WriteRefusal(console, line.view());
}

bool PassEnds(const KeyTable& keys, CompileState& state) {
  return AtEndOfSource(state) || state.source_line.view() == kEndLine ||
         keys.key_count >= kMaxKeys;
}

// The pass itself, from the opening of the source to its end, into the
// open state.data_file.
void CompileRecords(common::Console& console, const FileNames& names,
                    KeyTable& keys, RecordBuffer& record_buffer,
                    CompileState& state) {
  keys.key_count = 0;
  state.keys_left_out = 0;
  state.data_position = 0;
  common::OpenTextFile(state.source, names.source_file_name.view(),
                       kSiteOpenSource);
  common::UseLineEnds(state.source, state.line_ends);

  ReadSourceLine(state);
  // The end conditions are examined only after a line has been read here,
  // so an end line that is the source's first line does not end the pass.
  do {
    if (FirstCharacter(state.source_line) == ':') {
      CompileRecord(console, names, keys, record_buffer, state);
    } else {
      ReadSourceLine(state);
    }
  } while (!PassEnds(keys, state));
  if (keys.key_count >= kMaxKeys) CountKeysLeftOut(console, state);
}

}  // namespace

void CompilePass(common::Console& console, const FileNames& names,
                 KeyTable& keys, RecordBuffer& record_buffer,
                 CompileState& state) {
  state.data_file =
      common::CreateForWriting(names.data_file_name.view(), kSiteCreateData);
  CompileRecords(console, names, keys, record_buffer, state);
  common::CloseFile(state.data_file, kSiteCloseData);
  common::CloseTextFile(state.source, kSiteCloseSource);
}

void CompilePassInto(common::Console& console, const FileNames& names,
                     KeyTable& keys, RecordBuffer& record_buffer,
                     CompileState& state) {
  CompileRecords(console, names, keys, record_buffer, state);
  if (state.data_block != nullptr) {
    FlushGathered(state.data_file, *state.data_block, kSiteWriteRecord);
  }
  common::CloseTextFile(state.source, kSiteCloseSource);
}

}  // namespace dbcomp
