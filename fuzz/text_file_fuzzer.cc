// The text-file line reader on any bytes, against a model of the line
// rules that takes one byte at a time: a line ends at CR, an LF right after
// the CR belongs to the line end, any other LF is an ordinary character (in
// Linux text it ends the line too; read by LineEnds::kAuto, the text is
// Linux text when its first line end is such an LF), Ctrl-Z ends the text,
// a line longer
// than the capacity keeps its first characters and the rest of it is
// skipped. The number of the first line holding a lone LF is checked as
// well. The reader under test scans whole runs of bytes; the model is the
// plain reading of the rules.
//
// Input: byte 0 picks the capacity (1 to 255), whether the text is put
// behind a first line so that it straddles the end of the first read
// buffer (read by kAuto, behind a first line without a line end), and
// whether the text is Linux text, DOS text or decided by its first line
// end. With the straddle, byte 1 says how many of the text's bytes come
// before the buffer's end. The rest is the text.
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
                         common::LineEnds ends) {
  Reference ref;
  bool lf_ends_line = ends == common::LineEnds::kLf;
  bool undecided = ends == common::LineEnds::kAuto;
  std::size_t at = 0;
  // A line is read while a character is left and it is no Ctrl-Z.
  while (at < text.size() && text[at] != '\x1a') {
    std::string line;
    while (at < text.size() && text[at] != '\x1a') {
      char c = text[at++];
      if (c == '\r') {
        if (at < text.size() && text[at] == '\n') ++at;
        undecided = false;
        break;
      }
      if (c == '\n' && undecided) {
        lf_ends_line = true;  // the first line end is a lone LF
        undecided = false;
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
  common::LineEnds ends = (data[0] & 0x40) != 0   ? common::LineEnds::kLf
                          : (data[0] & 0x20) != 0 ? common::LineEnds::kAuto
                                                  : common::LineEnds::kDos;
  std::size_t skip = straddle ? 2 : 1;
  std::string text;
  if (straddle && ends == common::LineEnds::kAuto) {
    // No line end before the text's own: its first decides at the block end.
    text.assign(common::kTextBufferSize - data[1], 'p');
  } else if (straddle) {
    text.assign(common::kTextBufferSize - data[1] - 2, 'p');
    text += "\r\n";
  }
  text.append(reinterpret_cast<const char*>(data + skip), size - skip);
  PutFile("TEXT.TXT", text);

  Reference ref = ReferenceLines(text, capacity, ends);
  const std::vector<std::string>& expected = ref.lines;
  common::OpenTextFile(g_text, "TEXT.TXT", kSite);
  common::UseLineEnds(g_text, ends);
  char line[256];
  std::size_t count = 0;
  while (!common::AtEndOfText(g_text, kSite)) {
    FUZZ_CHECK(count < expected.size());
    std::size_t length = common::ReadTextLine(g_text, line, capacity, kSite);
    FUZZ_CHECK(length <= capacity);
    std::string_view got(line, length);
    FUZZ_CHECK(got.find('\r') == std::string_view::npos);
    FUZZ_CHECK(got.find('\x1a') == std::string_view::npos);
    FUZZ_CHECK(!g_text.lf_ends_line ||
               got.find('\n') == std::string_view::npos);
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
