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

void CheckWordList(const format::WordList& list, std::string_view line) {
  std::vector<std::string> expected = test_support::ModelWords(line);
  FUZZ_CHECK(list.word_count >= 0 && list.word_count <= format::kMaxWords);
  FUZZ_CHECK(static_cast<std::size_t>(list.word_count) == expected.size());
  for (int n = 1; n <= format::kMaxWords; ++n) {
    const format::Word& word = list.word(n);
    FUZZ_CHECK(word.length <= format::kMaxWordLength);
    if (n > list.word_count) {
      FUZZ_CHECK(word.length == 0);
      continue;
    }
    FUZZ_CHECK(word.length > 0);
    for (char c : word.view()) FUZZ_CHECK(!test_support::ModelSeparator(c));
    FUZZ_CHECK(word.view() == expected[static_cast<std::size_t>(n - 1)]);
    FUZZ_CHECK(format::HashKeyWord(word.view()) ==
               format::HashKeyWordByRule(word.view()));
  }
}

format::WordList g_list;  // one list for the run, as in the compiler

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  format::SourceLine line;
  common::AssignText(line, raw);
  FUZZ_CHECK(line.length == std::min<std::size_t>(size, 255));

  // Split raw (as index item lines are), then normalised (as key lines
  // and type lines are); the list keeps nothing of the call before.
  format::SplitWords(line.view(), g_list);
  CheckWordList(g_list, line.view());
  std::string normalised = test_support::ModelNormalise(line.view());
  format::NormaliseLine(line);
  FUZZ_CHECK(line.view() == normalised);
  format::SplitWords(line.view(), g_list);
  CheckWordList(g_list, line.view());

  // Split as it came, in a buffer of exactly its length: a read past its
  // end is caught, and lines longer than a SourceLine take the scanner's
  // other path.
  format::SplitWords(raw, g_list);
  CheckWordList(g_list, raw);

  // The hash takes any word, and looks at its first 255 characters.
  FUZZ_CHECK(format::HashKeyWord(raw) == format::HashKeyWordByRule(raw));
  return 0;
}
