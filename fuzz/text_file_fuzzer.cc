// The text-file line reader on any bytes, against a reference reading of
// the line rules: a line ends at CR, an LF right after the CR belongs to
// the line end, any other LF is an ordinary character (in Linux text it
// ends the line too), Ctrl-Z ends the text, a line longer than the capacity
// keeps its first characters and the rest of it is skipped. The number of
// the first line holding a lone LF is checked as well.
//
// Input: byte 0 picks the capacity (1 to 255), whether a 32770-byte first
// line is put in front, so that the fuzzed bytes straddle the end of the
// 32 KB read buffer, and whether the text is Linux text; the rest is the
// text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_file.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr Site kSite{0x7F00, 0x0001};

// The lines of a text by the rules, each cut to the capacity, and the
// number of the first line holding a lone LF (0 for none).
struct Reference {
  std::vector<std::string> lines;
  std::size_t first_lone_lf_line = 0;
};

Reference ReferenceLines(std::string_view text, std::size_t capacity,
                         bool lf_ends_line) {
  std::size_t end = text.find('\x1a');
  if (end != std::string_view::npos) text = text.substr(0, end);
  Reference ref;
  const char* ends = lf_ends_line ? "\r\n" : "\r";
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t stop = std::min(text.find_first_of(ends, at), text.size());
    std::string_view line = text.substr(at, stop - at);
    ref.lines.emplace_back(line.substr(0, std::min(line.size(), capacity)));
    if (ref.first_lone_lf_line == 0 &&
        line.find('\n') != std::string_view::npos) {
      ref.first_lone_lf_line = ref.lines.size();
    }
    at = stop;
    if (at < text.size()) {
      char first = text[at++];  // the CR or LF
      if (first == '\r' && at < text.size() && text[at] == '\n') ++at;
    }
  }
  return ref;
}

TextFile g_text;  // 32 KB: not on the stack

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 1) return 0;
  EnterFuzzDirectory();
  std::size_t capacity = data[0] % 255 + 1;
  bool straddle = (data[0] & 0x80) != 0;
  bool lf_ends_line = (data[0] & 0x40) != 0;
  std::string text;
  if (straddle) text.assign(kTextBufferSize + 2, 'p'), text += "\r\n";
  text.append(reinterpret_cast<const char*>(data + 1), size - 1);
  PutFile("TEXT.TXT", text);

  Reference ref = ReferenceLines(text, capacity, lf_ends_line);
  const std::vector<std::string>& expected = ref.lines;
  OpenTextFile(g_text, "TEXT.TXT", kSite);
  g_text.lf_ends_line = lf_ends_line;
  char line[256];
  std::size_t count = 0;
  while (!AtEndOfText(g_text, kSite)) {
    FUZZ_CHECK(count < expected.size());
    std::size_t length = ReadTextLine(g_text, line, capacity, kSite);
    FUZZ_CHECK(length <= capacity);
    std::string_view got(line, length);
    FUZZ_CHECK(got.find('\r') == std::string_view::npos);
    FUZZ_CHECK(got.find('\x1a') == std::string_view::npos);
    FUZZ_CHECK(!lf_ends_line || got.find('\n') == std::string_view::npos);
    FUZZ_CHECK(got == expected[count]);
    ++count;
  }
  FUZZ_CHECK(count == expected.size());
  // At the end a read yields the empty line, and the end stays.
  FUZZ_CHECK(ReadTextLine(g_text, line, capacity, kSite) == 0);
  FUZZ_CHECK(AtEndOfText(g_text, kSite));
  FUZZ_CHECK(g_text.first_lone_lf_line == ref.first_lone_lf_line);
  CloseTextFile(g_text, kSite);
  return 0;
}
