// The source line scanner and the key hash on any line: NormaliseLine,
// SplitWords and HashKeyWord against reference readings of their rules,
// and the WordList invariants (at most 20 words of at most 20 characters,
// none holding a separator, slots above the count empty).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/scanner.h"
#include "fuzz/fuzz_support.h"

namespace {

bool Separator(char c) { return c == ',' || c == '/' || c == ';' || c == ' '; }

std::string ReferenceNormalise(std::string_view line) {
  if (line.empty()) return {};
  std::string out(line.substr(1));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::vector<std::string> ReferenceWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size() && words.size() < 20) {
    while (i < line.size() && Separator(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !Separator(line[i])) ++i;
    if (i > start) words.emplace_back(line.substr(start, std::min<std::size_t>(i - start, 20)));
  }
  return words;
}

std::int32_t ReferenceHash(std::string_view word) {
  std::string mapped;
  for (char ch : word) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') mapped += static_cast<char>(c);
    else if (c >= '0' && c <= '9') mapped += static_cast<char>(c + 17);
    else mapped += static_cast<char>(26);
  }
  std::size_t n = mapped.size();
  if (n > 10) {
    std::size_t h = (n - 10) / 2;
    // 1-based: 1..6, h+7, h+8, n-1, n.
    mapped = mapped.substr(0, 6) + mapped[h + 6] + mapped[h + 7] +
             mapped[n - 2] + mapped[n - 1];
  }
  std::uint32_t total = 0x80000001u, weight = 1;
  for (char c : mapped) {
    total += static_cast<std::uint32_t>(static_cast<unsigned char>(c) - 64) *
             weight;
    weight *= 26;
  }
  return static_cast<std::int32_t>(total);
}

void CheckWordList(const WordList& list, std::string_view line) {
  std::vector<std::string> expected = ReferenceWords(line);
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
    for (char c : word.view()) FUZZ_CHECK(!Separator(c));
    FUZZ_CHECK(word.view() == expected[n - 1]);
    FUZZ_CHECK(HashKeyWord(word.view()) == ReferenceHash(word.view()));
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
  std::string normalised = ReferenceNormalise(line.view());
  NormaliseLine(line);
  FUZZ_CHECK(line.view() == normalised);
  SplitWords(line.view(), g_list);
  CheckWordList(g_list, line.view());

  // The hash takes any word of up to 255 characters.
  FUZZ_CHECK(HashKeyWord(raw.substr(0, 255)) ==
             ReferenceHash(raw.substr(0, 255)));
  return 0;
}
