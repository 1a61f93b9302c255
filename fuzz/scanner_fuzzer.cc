// The source line scanner and the key hash on any line: NormaliseLine,
// SplitWords and HashKeyWord against plain readings of their rules,
// and the WordList invariants (at most 20 words of at most 20 characters,
// none holding a separator, slots above the count empty).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/key_hash.h"
#include "format/scanner.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/scanner_model.h"

namespace {

void CheckWordList(const WordList& list, std::string_view line) {
  std::vector<std::string> expected = ModelWords(line);
  FUZZ_CHECK(list.word_count >= 0 && list.word_count <= kMaxWords);
  FUZZ_CHECK(static_cast<std::size_t>(list.word_count) == expected.size());
  for (int n = 1; n <= kMaxWords; ++n) {
    const Word& word = list.word(n);
    FUZZ_CHECK(word.length <= kMaxWordLength);
    if (n > list.word_count) {
      FUZZ_CHECK(word.length == 0);
      continue;
    }
    FUZZ_CHECK(word.length > 0);
    for (char c : word.view()) FUZZ_CHECK(!ModelSeparator(c));
    FUZZ_CHECK(word.view() == expected[n - 1]);
    FUZZ_CHECK(HashKeyWord(word.view()) == HashKeyWordByRule(word.view()));
  }
}

WordList g_list;  // one list for the run, as in the compiler

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  SourceLine line;
  AssignText(line, raw);
  FUZZ_CHECK(line.length == std::min<std::size_t>(size, 255));

  // Split raw (as index item lines are), then normalised (as key lines
  // and type lines are); the list keeps nothing of the call before.
  SplitWords(line.view(), g_list);
  CheckWordList(g_list, line.view());
  std::string normalised = ModelNormalise(line.view());
  NormaliseLine(line);
  FUZZ_CHECK(line.view() == normalised);
  SplitWords(line.view(), g_list);
  CheckWordList(g_list, line.view());

  // Split as it came, in a buffer of exactly its length: a read past its
  // end is caught, and lines longer than a SourceLine take the scanner's
  // other path.
  SplitWords(raw, g_list);
  CheckWordList(g_list, raw);

  // The hash takes any word, and looks at its first 255 characters.
  FUZZ_CHECK(HashKeyWord(raw) == HashKeyWordByRule(raw));
  return 0;
}
