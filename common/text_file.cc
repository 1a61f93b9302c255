#include "common/text_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kEndOfText = 26;

// Makes at least one unread byte available; false at the end of the file.
bool FillBuffer(TextFile& text, Site site) {
  if (text.position < text.filled) return true;
  if (text.exhausted) return false;
  text.position = 0;
  text.next_cr = text.next_lf = text.next_end = 0;
  text.filled = ReadSome(text.file, text.buffer, sizeof text.buffer, site);
  if (text.filled == 0) text.exhausted = true;
  return text.filled > 0;
}

// Puts `text` at the start of the newly opened `file`.
void StartText(TextFile& text, FileHandle file) {
  text.file = file;
  text.position = 0;
  text.filled = 0;
  text.exhausted = false;
  text.lf_ends_line = false;
  text.lines_read = 0;
  text.first_lone_lf_line = 0;
  text.next_cr = text.next_lf = text.next_end = 0;
}

// Brings `next` (one of the next_ marks) up to the first `c` at or after
// the read position.
void FindNext(const TextFile& text, std::size_t& next, char c) {
  if (next > text.position) return;
  const void* found = std::memchr(text.buffer + text.position, c,
                                  text.filled - text.position);
  next = found == nullptr
             ? text.filled
             : static_cast<std::size_t>(static_cast<const char*>(found) -
                                        text.buffer);
}

// Position of the first byte at or after the read position that a line
// cannot simply copy: CR, Ctrl-Z, and LF while it ends lines or the first
// line holding one is still to be recorded; `filled` when there is none.
std::size_t FindStop(TextFile& text) {
  FindNext(text, text.next_cr, '\r');
  FindNext(text, text.next_end, kEndOfText);
  std::size_t stop = std::min(text.next_cr, text.next_end);
  if (text.lf_ends_line || text.first_lone_lf_line == 0) {
    FindNext(text, text.next_lf, '\n');
    stop = std::min(stop, text.next_lf);
  }
  return stop;
}

}  // namespace

void OpenTextFile(TextFile& text, std::string_view name, Site site) {
  StartText(text, OpenForReading(name, site));
}

void OpenStandardInputText(TextFile& text) {
  FileHandle input{STDIN_FILENO, {}};
  AssignText(input.name, "standard input");
  StartText(text, input);
}

bool AtEndOfText(TextFile& text, Site site) {
  return !FillBuffer(text, site) || text.buffer[text.position] == kEndOfText;
}

std::size_t ReadTextLine(TextFile& text, char* out, std::size_t capacity,
                         Site site) {
  std::size_t length = 0;
  ++text.lines_read;
  while (FillBuffer(text, site)) {
    // The bytes up to the next stop go in one copy, as far as they fit;
    // the rest of a long line is passed over.
    std::size_t stop = FindStop(text);
    std::size_t take = std::min(stop - text.position, capacity - length);
    std::memcpy(out + length, text.buffer + text.position, take);
    length += take;
    text.position = stop;
    if (stop == text.filled) continue;  // the line goes on in the next block
    char c = text.buffer[stop];
    if (c == kEndOfText) return length;  // stays unread: the text has ended
    ++text.position;
    if (c == '\r') {
      if (FillBuffer(text, site) && text.buffer[text.position] == '\n') {
        ++text.position;
      }
      return length;
    }
    // A lone LF: a line end in Linux text, else the first one is recorded
    // and kept as a character (later ones are copied with the run).
    if (text.lf_ends_line) return length;
    text.first_lone_lf_line = text.lines_read;
    if (length < capacity) out[length++] = c;
  }
  return length;
}

void CloseTextFile(TextFile& text, Site site) { CloseFile(text.file, site); }
