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

}  // namespace

void OpenTextFile(TextFile& text, std::string_view name, Site site) {
  text.file = OpenForReading(name, site);
  text.position = 0;
  text.filled = 0;
  text.exhausted = false;
}

void OpenStandardInputText(TextFile& text) {
  text.file = FileHandle{STDIN_FILENO};
  text.position = 0;
  text.filled = 0;
  text.exhausted = false;
}

bool AtEndOfText(TextFile& text, Site site) {
  return !FillBuffer(text, site) || text.buffer[text.position] == kEndOfText;
}

std::size_t ReadTextLine(TextFile& text, char* out, std::size_t capacity,
                         Site site) {
  std::size_t length = 0;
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
    if (length < capacity) out[length++] = c;
  }
  return length;
}

void CloseTextFile(TextFile& text, Site site) { CloseFile(text.file, site); }
