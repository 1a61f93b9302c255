#include "common/text_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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

// Whether a line's run of ordinary characters ends at `c`: CR and Ctrl-Z
// always, LF when `lf_stops`.
bool IsStop(unsigned char c, bool lf_stops) {
  return c == '\r' || c == kEndOfText || (c == '\n' && lf_stops);
}

// Whether LF stops a run: while it ends lines, or while the first line
// holding one is still to be recorded.
bool LfStops(const TextFile& text) {
  return text.lf_ends_line || text.first_lone_lf_line == 0;
}

#if defined(__SSE2__)
__m128i LoadBlock(const unsigned char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// One bit for each byte of `block` that is at most 26: the subtraction
// saturates at 0 for exactly those. CR, LF and Ctrl-Z are all at most 26,
// so one unsigned comparison finds every candidate for a stop.
std::uint32_t LowBytes(__m128i block) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
      _mm_subs_epu8(block, _mm_set1_epi8(kEndOfText)), _mm_setzero_si128())));
}

// The candidates among the 64 bytes at `bytes`, one bit each; 0 (the usual
// case inside a long line) is known after one test of the bytewise minimum
// of the four blocks.
std::uint64_t LowBytesIn64(const unsigned char* bytes) {
  __m128i a = LoadBlock(bytes);
  __m128i b = LoadBlock(bytes + 16);
  __m128i c = LoadBlock(bytes + 32);
  __m128i d = LoadBlock(bytes + 48);
  if (LowBytes(_mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d))) == 0) {
    return 0;
  }
  return LowBytes(a) | std::uint64_t{LowBytes(b)} << 16 |
         std::uint64_t{LowBytes(c)} << 32 | std::uint64_t{LowBytes(d)} << 48;
}
#endif

// The first stop from `at` on, or `end` when there is none before it.
// Candidates that are no stop (a tab, an LF that does not stop) are
// passed over one by one.
const unsigned char* FindStop(const unsigned char* at, const unsigned char* end,
                              bool lf_stops) {
#if defined(__SSE2__)
  for (; end - at >= 64; at += 64) {
    for (std::uint64_t low = LowBytesIn64(at); low != 0; low &= low - 1) {
      const unsigned char* hit = at + __builtin_ctzll(low);
      if (IsStop(*hit, lf_stops)) return hit;
    }
  }
  for (; end - at >= 16; at += 16) {
    for (std::uint32_t low = LowBytes(LoadBlock(at)); low != 0;
         low &= low - 1) {
      const unsigned char* hit = at + __builtin_ctz(low);
      if (IsStop(*hit, lf_stops)) return hit;
    }
  }
#endif
  while (at < end && !IsStop(*at, lf_stops)) ++at;
  return at;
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

bool AtEndOfBuffer(TextFile& text, Site site) {
  return !FillBuffer(text, site) || text.buffer[text.position] == kEndOfText;
}

std::size_t ReadTextLine(TextFile& text, char* out, std::size_t capacity,
                         Site site) {
  std::size_t length = 0;
  ++text.lines_read;
  bool lf_stops = LfStops(text);
  while (FillBuffer(text, site)) {
    // The bytes up to the next stop go in one copy, as far as they fit;
    // the rest of a long line is passed over.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.buffer);
    const unsigned char* run = bytes + text.position;
    const unsigned char* end = bytes + text.filled;
    const unsigned char* stop = FindStop(run, end, lf_stops);
    std::size_t take =
        std::min(static_cast<std::size_t>(stop - run), capacity - length);
    std::memcpy(out + length, run, take);
    length += take;
    text.position = static_cast<std::size_t>(stop - bytes);
    if (stop == end) continue;  // the line goes on in the next block
    unsigned char c = *stop;
    if (c == '\r') {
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
    // and kept as a character (later ones are copied with the run).
    if (text.lf_ends_line) return length;
    text.first_lone_lf_line = text.lines_read;
    lf_stops = false;
    if (length < capacity) out[length++] = static_cast<char>(c);
  }
  return length;
}

void CloseTextFile(TextFile& text, Site site) { CloseFile(text.file, site); }
