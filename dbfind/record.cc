/*
 * Reads one record of the data file, tests it in two stages and writes it out as text.
 * ReadRecordAt compares the header with the file size and fetches the bytes; CheckRecordBody then
 * walks the body and collects problems. NoteStoredText and EmitRecordBody follow the stored length
 * bytes without bounds tests, so they depend on a body that passed that check. Body positions
 * count from the record's start, header included, so adding place.offset gives the position in the
 * file.
 */
#include "dbfind/record.h"

#include <cstring>
#include <string_view>

namespace dbfind {

namespace {

std::string Number(std::uint64_t value) { return std::to_string(value); }

// Walks `count` ShortStrings from body position `pos`; on one that runs
// past the record, adds a problem and returns false.
bool WalkShortStrings(const RecordPlace& place, std::size_t& pos,
                      std::size_t count, const char* what,
                      std::vector<Problem>& problems) {
  std::size_t length = place.header.length;
  for (std::size_t i = 0; i < count; ++i) {
    // The record ended exactly between two strings, so there is no length byte to read; `i`
    // strings were whole.
    if (pos >= length) {
      problems.push_back({place.offset + pos, "the record ends after " +
                                                  Number(i) + " of its " +
                                                  Number(count) + " " + what});
      return false;
    }
    std::size_t n = place.bytes[pos];
    // A string may end flush with the record: at pos 8 of a 20-byte record, 11 characters give 8 +
    // 1 + 11 = 20 and fit, while 40 give 49 and do not. On failure `pos` stays at the length byte
    // of the bad string.
    if (pos + 1 + n > length) {
      problems.push_back(
          {place.offset + pos, "a ShortString of " + Number(n) +
                                   " characters runs past the end "
                                   "of the record at " +
                                   Number(place.offset) + " (Length " +
                                   Number(length) + ")"});
      return false;
    }
    pos += 1 + n;
  }
  return true;
}

// Meaningful only after the walks have succeeded, when `pos` is just past the last string.
void CheckFilled(const RecordPlace& place, std::size_t pos,
                 std::vector<Problem>& problems) {
  std::size_t length = place.header.length;
  if (pos < length) {
    problems.push_back(
        {place.offset + pos,
         Number(length - pos) + (length - pos == 1 ? " byte" : " bytes") +
             " after the last ShortString of the record at " +
             Number(place.offset) + " (Length " + Number(length) + ")"});
  }
}

void CheckNoLines(const RecordPlace& place, const char* kind,
                  std::vector<Problem>& problems) {
  if (place.header.lines != 0) {
    problems.push_back({place.offset + format::kLinesAt,
                        "Lines is " + Number(place.header.lines) + ", but " +
                            kind + " holds no lines"});
  }
}

// The view points into place.bytes and lives no longer than they do. The length comes from the
// byte at `pos`, so it is at most 255, and nothing here tests it against the record.
std::string_view ShortStringAt(const RecordPlace& place, std::size_t pos) {
  return {reinterpret_cast<const char*>(place.bytes) + pos + 1,
          place.bytes[pos]};
}

// Emits `count` ShortStrings from `pos` as lines "  LABEL N: "TEXT"";
// LABEL is a word of at most 5 letters.
void EmitShortStrings(Output& out, const RecordPlace& place, std::size_t& pos,
                      std::size_t count, const char* label) {
  // The lines put together in one piece, appended when it is nearly full:
  // "  LABEL N: ", then, for plain text, the text in quotes and the line
  // end (the text is copied first and tested in the copy). Other text is
  // quoted onto the output after what came before it.
  constexpr std::size_t kPiece = 1024;
  // The flush test runs only between lines, so a line can start as late as byte kPiece and still
  // needs room for its longest form: 8 for the prefix, the number, 3 for the colon, space and
  // opening quote, and 255 characters.
  constexpr std::size_t kLineRoom = 8 + kNumberRoom + 3 + 255 + kPlainTestRoom;
  char lines[kPiece + kLineRoom];
  char prefix[8] = {' ', ' '};  // "  LABEL ", copied whole into each line
  // For "word" this is 2 + 4 + 1 = 7; a label of 5 letters gives 8 and fills `prefix`.
  std::size_t prefix_length = 2 + std::strlen(label) + 1;
  std::memcpy(prefix + 2, label, prefix_length - 3);
  prefix[prefix_length - 1] = ' ';
  char* at = lines;
  for (std::size_t i = 1; i <= count; ++i) {
    if (at - lines > static_cast<std::ptrdiff_t>(kPiece)) {
      Emit(out, std::string_view(lines, static_cast<std::size_t>(at - lines)));
      at = lines;
    }
    std::string_view text = ShortStringAt(place, pos);
    // Copies a fixed 8 bytes whatever the label; with a 4-letter one the spare last byte is
    // overwritten by the number, which starts at prefix_length.
    std::memcpy(at, prefix, sizeof prefix);
    char* end = PutNumber(at + prefix_length, static_cast<std::int64_t>(i));
    end = PutText(end, ": ");
    *end++ = '"';
    if (CopyPlainText(end, text) == text.size()) {
      at = PutText(end + text.size(), "\"\n");
    } else {
      // Stops one short of `end` to drop the opening quote already put there, since EmitQuoted
      // writes its own. What is gathered must go out first to keep the lines in order.
      Emit(out,
           std::string_view(lines, static_cast<std::size_t>(end - 1 - lines)));
      EmitQuoted(out, text);
      out.text.push_back('\n');
      at = lines;
    }
    // `pos` is the caller's, so a second call for the lines goes on where the words ended.
    pos += 1 + text.size();
  }
  Emit(out, std::string_view(lines, static_cast<std::size_t>(at - lines)));
}

void EmitHexDump(Output& out, const std::uint8_t* bytes, std::size_t count) {
  static const char kHex[] = "0123456789abcdef";
  for (std::size_t row = 0; row < count; row += 16) {
    // A full row takes 78 bytes: 9 up to the first byte column, 48 for sixteen bytes, 3 up to the
    // text, 16 characters and 2 to close.
    char line[96];
    std::size_t n = 0;
    line[n++] = ' ';
    line[n++] = ' ';
    line[n++] = ' ';
    line[n++] = ' ';
    // Four hex digits are enough for the row offset, because a record's Length is a 16-bit number.
    for (int shift = 12; shift >= 0; shift -= 4) {
      line[n++] = kHex[(row >> shift) & 15];
    }
    line[n++] = ' ';
    // Missing bytes of the last row become blanks, so that the text column stays aligned: a row of
    // 2 bytes gets 14 * 3 = 42 spaces.
    for (std::size_t i = row; i < row + 16; ++i) {
      line[n++] = ' ';
      if (i < count) {
        line[n++] = kHex[bytes[i] >> 4];
        line[n++] = kHex[bytes[i] & 15];
      } else {
        line[n++] = ' ';
        line[n++] = ' ';
      }
    }
    line[n++] = ' ';
    line[n++] = ' ';
    line[n++] = '|';
    for (std::size_t i = row; i < row + 16 && i < count; ++i) {
      line[n++] =
          bytes[i] >= 32 && bytes[i] <= 126 ? static_cast<char>(bytes[i]) : '.';
    }
    line[n++] = '|';
    line[n++] = '\n';
    Emit(out, std::string_view(line, n));
  }
}

}  // namespace

// Clears the whole place first, so a RecordPlace can be used again and again. Each early return
// leaves `readable` false and `bytes` null.
void ReadRecordAt(DataFile& data, std::uint64_t offset, RecordPlace& place) {
  place.offset = offset;
  place.bytes = nullptr;
  place.readable = false;
  place.header = format::RecordHeader();
  place.problem.offset = offset;
  place.problem.text.clear();
  // Has to come before the subtraction below, which would wrap around for an offset past the end.
  if (offset >= data.size) {
    place.problem.text =
        "the offset is at or past the end of the file "
        "(size " +
        Number(data.size) + ")";
    return;
  }
  std::uint64_t left = data.size - offset;
  if (left < format::kRecordHeaderSize) {
    place.problem.text =
        "the last " + Number(left) + " bytes are too few for a record header";
    return;
  }
  place.header = format::DecodeRecordHeader(
      ReadDataBytes(data, offset, format::kRecordHeaderSize));
  std::uint16_t length = place.header.length;
  // Length includes the header. A smaller value would also stall a caller that steps from record
  // to record by Length, at 0 forever.
  if (length < format::kRecordHeaderSize) {
    place.problem.text = "record Length " + Number(length) +
                         " is less than the 8 bytes of its header";
    return;
  }
  if (length > left) {
    place.problem.text = "record Length " + Number(length) +
                         " runs past the end of the file (size " +
                         Number(data.size) + ")";
    return;
  }
  // Reads again from the record's start, header included, now that Length is known to fit.
  place.bytes = ReadDataBytes(data, offset, length);
  place.readable = true;
}

void CheckRecordBody(const RecordPlace& place, std::vector<Problem>& problems) {
  const format::RecordHeader& h = place.header;
  std::size_t pos = format::kRecordHeaderSize;
  if (h.reserved != 0) {
    problems.push_back(
        {place.offset + format::kReservedAt,
         "the Reserved byte is " + Number(h.reserved) + ", not 0"});
  }
  if (h.type == format::kIndexItem) {
    CheckNoLines(place, "an index item", problems);
    std::size_t count = 0;
    while (pos < h.length) {
      // A word that fits is stepped over here; one that does not is
      // reported by the walk.
      std::size_t next = pos + 1 + place.bytes[pos];
      // `next` equal to Length is a last word that ends flush. Otherwise the walk repeats the same
      // test, fails and adds the problem, and the return skips the count, which would be
      // incomplete.
      if (next <= h.length) {
        pos = next;
      } else if (!WalkShortStrings(place, pos, 1, "words", problems)) {
        return;
      }
      ++count;
    }
    // Words is one byte, so it holds the count modulo 256: 300 words are stored as 44.
    if (count % 256 != h.words) {
      problems.push_back({place.offset + format::kWordsAt,
                          "the index item holds " + Number(count) +
                              " words, but Words is " + Number(h.words) +
                              " (not " + Number(count % 256) + ")"});
    }
    return;
  }
  if (h.type == format::kIconItem) {
    CheckNoLines(place, "an icon item", problems);
    WalkShortStrings(place, pos, h.words, "parameter words", problems);
    return;  // the rest is the icon's bytes
  }
  // After a failed walk `pos` stands at a broken string, so looking for lines or leftover bytes
  // from there would only add false problems.
  if (!WalkShortStrings(place, pos, h.words, "parameter words", problems)) {
    return;
  }
  if (!WalkShortStrings(place, pos, h.lines, "lines", problems)) return;
  CheckFilled(place, pos, problems);
}

// Needs a readable place: its Length fits the file, so `end` is at most data.size and the
// subtractions cannot wrap. One to seven bytes left over cannot hold a header. The next record's
// body is not looked at.
bool FollowedByRecord(DataFile& data, const RecordPlace& place) {
  std::uint64_t end = place.offset + place.header.length;
  if (end == data.size) return true;
  if (data.size - end < format::kRecordHeaderSize) return false;
  format::RecordHeader next = format::DecodeRecordHeader(
      ReadDataBytes(data, end, format::kRecordHeaderSize));
  return next.length >= format::kRecordHeaderSize &&
         next.length <= data.size - end && next.reserved == 0;
}

namespace {

void Count(StringCount& count, std::uint64_t offset) {
  if (count.strings == 0) count.first_offset = offset;
  ++count.strings;
}

}  // namespace

StoredTextNotes NoteStoredText(const RecordPlace& place,
                               const Encoding& encoding) {
  const format::RecordHeader& h = place.header;
  std::size_t count = h.words + static_cast<std::size_t>(h.lines);
  // An icon's bytes follow its words and are no ShortStrings, so Lines is left out.
  if (h.type == format::kIconItem) count = h.words;
  StoredTextNotes notes;
  std::size_t pos = format::kRecordHeaderSize;
  // An index item's words fill the record, whatever Words says.
  for (std::size_t i = 0;
       h.type == format::kIndexItem ? pos < h.length : i < count; ++i) {
    std::string_view text = ShortStringAt(place, pos);
    // A string counts once however many line feeds it holds, and may count as invalid as well.
    if (text.find('\n') != std::string_view::npos) {
      Count(notes.line_feeds, place.offset + pos);
    }
    if (!IsDatabaseText(encoding, text))
      Count(notes.invalid, place.offset + pos);
    pos += 1 + text.size();
  }
  return notes;
}

void EmitRecordHeader(Output& out, const RecordPlace& place) {
  const format::RecordHeader& h = place.header;
  char line[256];  // the words and six numbers
  char* end = PutText(line, "record at ");
  end = PutNumber(end, static_cast<std::int64_t>(place.offset));
  end = PutText(end, ": Type ");
  end = PutNumber(end, h.type);
  end = PutText(end, ", Param ");
  end = PutNumber(end, h.param);
  end = PutText(end, ", Words ");
  end = PutNumber(end, h.words);
  end = PutText(end, ", Length ");
  end = PutNumber(end, h.length);
  end = PutText(end, ", Lines ");
  end = PutNumber(end, h.lines);
  // Length 8 alone is not enough: an index item without words or an empty icon is as short, but
  // differs in Type.
  if (h.length == format::kRecordHeaderSize &&
      h.type == format::kSingleLineItem && h.param == 0 && h.words == 0 &&
      h.lines == 0) {
    end = PutText(end, " (header only)");
  }
  *end++ = '\n';
  Emit(out, std::string_view(line, static_cast<std::size_t>(end - line)));
}

void EmitRecordBody(Output& out, const RecordPlace& place, bool hex) {
  const format::RecordHeader& h = place.header;
  std::size_t pos = format::kRecordHeaderSize;
  if (h.type == format::kIndexItem) {
    // Words counts the words only modulo 256: the record's end bounds them.
    std::size_t count = 0;
    // Counts with its own position, because `pos` must still be at the first word for the call
    // below.
    for (std::size_t p = pos; p < h.length; p += 1 + place.bytes[p]) ++count;
    EmitShortStrings(out, place, pos, count, "word");
    return;
  }
  EmitShortStrings(out, place, pos, h.words, "word");
  if (h.type == format::kIconItem) {
    // The icon's size is not stored but is what the words leave: Length 30 with the word "BIG"
    // gives 30 - 8 - 4 = 18 bytes.
    Emit(out, "  icon: ");
    EmitNumber(out, static_cast<std::int64_t>(h.length - pos));
    Emit(out, " bytes\n");
    if (hex) EmitHexDump(out, place.bytes + pos, h.length - pos);
    return;
  }
  EmitShortStrings(out, place, pos, h.lines, "line");
}

}  // namespace dbfind
