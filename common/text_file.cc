#include "common/text_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Whether a line's run of ordinary characters ends at `c`: CR and Ctrl-Z
// always, LF when `lf_stops`.
bool IsStop(unsigned char c, bool lf_stops) {
  return c == '\r' || c == kEndOfText || (c == '\n' && lf_stops);
}

#if defined(__SSE2__)
__m128i LoadBlock(const unsigned char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// 0xFF in each byte of `block` that is at most 26, 0 in the others: the
// subtraction saturates at 0 for exactly those.
__m128i MarkLowBytes(__m128i block) {
  return _mm_cmpeq_epi8(_mm_subs_epu8(block, _mm_set1_epi8(kEndOfText)),
                        _mm_setzero_si128());
}

// One bit for each of the 16 bytes at `bytes` that is at most 26.
std::uint32_t LowBytes(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(
      _mm_movemask_epi8(MarkLowBytes(LoadBlock(bytes))));
}

// Whether any of the 64 bytes at `bytes` is at most 26: the bytewise
// minimum of the four blocks is tested once.
bool HasLowByte(const unsigned char* bytes) {
  __m128i least =
      _mm_min_epu8(_mm_min_epu8(LoadBlock(bytes), LoadBlock(bytes + 16)),
                   _mm_min_epu8(LoadBlock(bytes + 32), LoadBlock(bytes + 48)));
  return _mm_movemask_epi8(MarkLowBytes(least)) != 0;
}
#endif

constexpr std::size_t kNoStop = ~std::size_t{0};

#if defined(__SSE2__)
// The first stop in the 32 bytes from `at`, or kNoStop. CR, LF and Ctrl-Z
// are all at most 26, so one unsigned comparison finds every candidate;
// the few others (a tab, an LF that does not stop) are passed over one by
// one.
std::size_t FindStopIn32(const unsigned char* bytes, std::size_t at,
                         bool lf_stops) {
  std::uint32_t candidates = LowBytes(bytes + at) |
                             LowBytes(bytes + at + 16) << 16;
  while (candidates != 0) {
    std::size_t hit = at + static_cast<std::size_t>(__builtin_ctz(candidates));
    if (IsStop(bytes[hit], lf_stops)) return hit;
    candidates &= candidates - 1;
  }
  return kNoStop;
}
#endif

// Position of the first byte at or after the read position at which a
// line's run of ordinary characters ends; `filled` when the buffer holds
// none. LF stops the run while it ends lines or while the first line
// holding one is still to be recorded.
std::size_t FindStop(const TextFile& text) {
  bool lf_stops = text.lf_ends_line || text.first_lone_lf_line == 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.buffer);
  std::size_t at = text.position;
#if defined(__SSE2__)
  // Short lines end in their first 32 bytes. After them, 64 bytes a
  // round: one test passes over a stretch without a candidate, as most
  // stretches of a long line are; a stretch with one is looked at in two
  // halves.
  if (text.filled - at >= 32) {
    std::size_t stop = FindStopIn32(bytes, at, lf_stops);
    if (stop != kNoStop) return stop;
    at += 32;
  }
  for (; text.filled - at >= 64; at += 64) {
    if (!HasLowByte(bytes + at)) continue;
    std::size_t stop = FindStopIn32(bytes, at, lf_stops);
    if (stop == kNoStop) stop = FindStopIn32(bytes, at + 32, lf_stops);
    if (stop != kNoStop) return stop;
  }
  for (; text.filled - at >= 32; at += 32) {
    std::size_t stop = FindStopIn32(bytes, at, lf_stops);
    if (stop != kNoStop) return stop;
  }
#endif
  while (at < text.filled && !IsStop(bytes[at], lf_stops)) ++at;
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
