#include "common/text_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "common/line_stop.h"

namespace common {

namespace {

// FillBuffer for a buffer read to its end: the next read(2). Out of line,
// so that the test for an unread byte, made for every line, stays short.
[[gnu::noinline]] bool RefillBuffer(TextFile& text, Site site) {
  if (text.exhausted) return false;
  text.position = 0;
  text.whole_lines_end = 0;
  text.filled = ReadSome(text.file, text.buffer, kTextBufferSize, site);
  if (text.filled == 0) text.exhausted = true;
  return text.filled > 0;
}

// Makes at least one unread byte available; false at the end of the file.
bool FillBuffer(TextFile& text, Site site) {
  return text.position < text.filled || RefillBuffer(text, site);
}

// Puts `text` at the start of the newly opened `file`.
void StartText(TextFile& text, FileHandle file) {
  text.file = file;
  text.position = 0;
  text.filled = 0;
  text.exhausted = false;
  text.lf_ends_line = false;
  text.first_end_decides = false;
  text.lines_read = 0;
  text.first_lone_lf_line = 0;
  text.whole_lines_end = 0;
  // Never data, but read past the data's end: defined bytes.
  std::memset(text.buffer + kTextBufferSize, 0, kLineWindow);
}

// Whether LF stops a run: while it ends lines, or while the first line
// holding one is still to be recorded.
bool LfStops(const TextFile& text) {
  return text.lf_ends_line || text.first_lone_lf_line == 0;
}

}  // namespace

void OpenTextFile(TextFile& text, std::string_view name, Site site) {
  StartText(text, OpenForReading(name, site));
}

void OpenStandardInputText(TextFile& text) {
  FileHandle input;
  input.fd = STDIN_FILENO;
  AssignText(input.name, "standard input");
  StartText(text, input);
}

void UseLineEnds(TextFile& text, LineEnds ends) {
  if (ends == LineEnds::kLf) text.lf_ends_line = true;
  text.first_end_decides = ends == LineEnds::kAuto && !text.lf_ends_line;
}

bool AtEndOfBuffer(TextFile& text, Site site) {
  return !FillBuffer(text, site) || text.buffer[text.position] == kEndOfText;
}

bool NextLineInBuffer(TextFile& text) {
  if (text.position < text.whole_lines_end) return true;
  // The last CR, Ctrl-Z or (in Linux text) LF, a CR not in the last byte;
  // a lone LF of DOS text ends no line.
  for (std::size_t i = text.filled; i-- > text.position;) {
    char c = text.buffer[i];
    if ((c == '\r' && i + 1 < text.filled) || c == kEndOfText ||
        (c == '\n' && text.lf_ends_line)) {
      text.whole_lines_end = i + 1;
      return true;
    }
  }
  return false;
}

bool TakeLineInBuffer(TextFile& text, std::size_t capacity,
                      std::string_view& line) {
  if (!NextLineInBuffer(text)) return false;
  const char* run = text.buffer + text.position;
  const char* end = text.buffer + text.whole_lines_end;
  const char* stop = FindLineStop(run, end, LfStops(text));
  std::size_t after =
      NextLineStart(text, static_cast<std::size_t>(stop - text.buffer));
  if (after == 0) return false;
  ++text.lines_read;
  text.first_end_decides = false;
  text.position = after;
  line = {run, std::min(static_cast<std::size_t>(stop - run), capacity)};
  return true;
}

std::size_t ReadTextLine(TextFile& text, char* out, std::size_t capacity,
                         Site site) {
  std::size_t length = 0;
  ++text.lines_read;
  bool lf_stops = LfStops(text);
  while (FillBuffer(text, site)) {
    // The bytes up to the next stop go in one copy, as far as they fit;
    // the rest of a long line is passed over.
    const char* run = text.buffer + text.position;
    const char* end = text.buffer + text.filled;
    const char* stop = FindLineStop(run, end, lf_stops);
    std::size_t take =
        std::min(static_cast<std::size_t>(stop - run), capacity - length);
    std::memcpy(out + length, run, take);
    length += take;
    text.position = static_cast<std::size_t>(stop - text.buffer);
    if (stop == end) continue;  // the line goes on in the next block
    char c = *stop;
    if (c == '\r') {
      text.first_end_decides = false;
      // The LF of a CR LF pair is in this block or starts the next one.
      if (stop + 1 < end) {
        text.position += stop[1] == '\n' ? 2 : 1;
      } else {
        ++text.position;
        if (FillBuffer(text, site) && text.buffer[0] == '\n') ++text.position;
      }
      return length;
    }
    if (c == kEndOfText) return length;  // stays unread: the text has ended
    ++text.position;
    // A lone LF: a line end in Linux text, else the first one is recorded
    // and kept as a character (later ones are copied with the run). As the
    // first line end of a text read by kAuto, it makes the text Linux text.
    if (text.first_end_decides) {
      text.first_end_decides = false;
      text.lf_ends_line = true;
    }
    if (text.lf_ends_line) return length;
    text.first_lone_lf_line = text.lines_read;
    lf_stops = false;
    if (length < capacity) out[length++] = c;
  }
  return length;
}

void CloseTextFile(TextFile& text, Site site) { CloseFile(text.file, site); }

}  // namespace common
