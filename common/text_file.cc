#include "common/text_file.h"

#include <unistd.h>

namespace {

constexpr char kEndOfText = 26;

// Makes at least one unread byte available; false at the end of the file.
bool FillBuffer(TextFile& text, Site site) {
  if (text.position < text.filled) return true;
  if (text.exhausted) return false;
  text.position = 0;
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
    char c = text.buffer[text.position];
    if (c == kEndOfText) return length;  // stays unread: the text has ended
    ++text.position;
    if (c == '\r') {
      if (FillBuffer(text, site) && text.buffer[text.position] == '\n') {
        ++text.position;
      }
      return length;
    }
    if (c == '\n') {
      if (text.lf_ends_line) return length;
      if (text.first_lone_lf_line == 0) {
        text.first_lone_lf_line = text.lines_read;
      }
    }
    if (length < capacity) out[length++] = c;
  }
  return length;
}

void CloseTextFile(TextFile& text, Site site) { CloseFile(text.file, site); }
