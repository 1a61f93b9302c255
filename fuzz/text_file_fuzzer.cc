// The text-file line reader on any bytes, against a model of the line
// rules that takes one byte at a time: a line ends at CR, an LF right after
// the CR belongs to the line end, any other LF is an ordinary character (in
// Linux text it ends the line too), Ctrl-Z ends the text, a line longer
// than the capacity keeps its first characters and the rest of it is
// skipped. The number of the first line holding a lone LF is checked as
// well. The reader under test scans whole runs of bytes; the model is the
// plain reading of the rules.
//
// Input: byte 0 picks the capacity (1 to 255), whether the text is put
// behind a first line so that it straddles the end of the first read
// buffer, and whether the text is Linux text. With the straddle, byte 1
// says how many of the text's bytes come before the buffer's end. The rest
// is the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_file.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr common::Site kSite{0x7F00, 0x0001};

// The lines of a text by the rules, each cut to the capacity, and the
// number of the first line holding a lone LF (0 for none).
struct Reference {
  std::vector<std::string> lines;
  std::size_t first_lone_lf_line = 0;
};

Reference ReferenceLines(std::string_view text, std::size_t capacity,
                         bool lf_ends_line) {
  Reference ref;
  std::size_t at = 0;
  // A line is read while a character is left and it is no Ctrl-Z.
  while (at < text.size() && text[at] != '\x1a') {
    std::string line;
    while (at < text.size() && text[at] != '\x1a') {
      char c = text[at++];
      if (c == '\r') {
        if (at < text.size() && text[at] == '\n') ++at;
        break;
      }
      if (c == '\n' && lf_ends_line) break;
      if (c == '\n' && ref.first_lone_lf_line == 0) {
        ref.first_lone_lf_line = ref.lines.size() + 1;
      }
      if (line.size() < capacity) line += c;
    }
    ref.lines.push_back(line);
  }
  return ref;
}

common::TextFile g_text;  // 128 KB: not on the stack

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 1) return 0;
  EnterFuzzDirectory();
  std::size_t capacity = data[0] % 255 + 1;
  bool straddle = (data[0] & 0x80) != 0 && size >= 2;
  bool lf_ends_line = (data[0] & 0x40) != 0;
  std::size_t skip = straddle ? 2 : 1;
  std::string text;
  if (straddle) {
    text.assign(common::kTextBufferSize - data[1] - 2, 'p');
    text += "\r\n";
  }
  text.append(reinterpret_cast<const char*>(data + skip), size - skip);
  PutFile("TEXT.TXT", text);

  Reference ref = ReferenceLines(text, capacity, lf_ends_line);
  const std::vector<std::string>& expected = ref.lines;
  common::OpenTextFile(g_text, "TEXT.TXT", kSite);
  g_text.lf_ends_line = lf_ends_line;
  char line[256];
  std::size_t count = 0;
  while (!common::AtEndOfText(g_text, kSite)) {
    FUZZ_CHECK(count < expected.size());
    std::size_t length = common::ReadTextLine(g_text, line, capacity, kSite);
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
  FUZZ_CHECK(common::ReadTextLine(g_text, line, capacity, kSite) == 0);
  FUZZ_CHECK(common::AtEndOfText(g_text, kSite));
  FUZZ_CHECK(g_text.first_lone_lf_line == ref.first_lone_lf_line);
  common::CloseTextFile(g_text, kSite);
  return 0;
}
