#include "common/line_stop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace common {

namespace {

// The rule itself, one byte at a time.
const char* ModelStop(const char* at, const char* end, bool lf_stops) {
  for (; at < end; ++at) {
    if (*at == '\r' || *at == 26 || (*at == '\n' && lf_stops)) break;
  }
  return at;
}

// Both searches against the model on `text`, held in a block of exactly
// its size so that the sanitizers see any read past its end, searched
// from every start position.
void ExpectSameStops(const std::string& text, bool lf_stops) {
  std::unique_ptr<char[]> block(new char[text.size() + 1]);
  char* bytes = block.get() + 1;  // +1: starts off the allocation's alignment
  text.copy(bytes, text.size());
  const char* end = bytes + text.size();
  for (std::size_t from = 0; from <= text.size(); ++from) {
    const char* expected = ModelStop(bytes + from, end, lf_stops);
    ASSERT_EQ(FindLineStop(bytes + from, end, lf_stops), expected)
        << "size " << text.size() << " from " << from << " lf " << lf_stops;
    ASSERT_EQ(FindLineStopBaseline(bytes + from, end, lf_stops), expected)
        << "size " << text.size() << " from " << from << " lf " << lf_stops;
  }
}

TEST(LineStopTest, OneStopAtEveryPositionOfEveryLength) {
  // Lengths past two of the widest rounds (128 bytes) and a short first
  // look (32), a stop of each kind at each position, other low bytes
  // (tab, NUL, 25, and LF where it does not stop) before it.
  for (char stop : {'\r', '\n', char{26}}) {
    for (std::size_t size = 0; size <= 300; size += (size < 140 ? 1 : 7)) {
      for (std::size_t at = 0; at < size; ++at) {
        std::string text(size, 'x');
        text[at] = stop;
        if (at > 0) text[at / 2] = at % 2 ? '\t' : '\0';
        if (at > 2) text[at - 1] = at % 3 ? char{25} : '\n';
        ExpectSameStops(text, true);
        ExpectSameStops(text, false);
      }
    }
  }
}

TEST(LineStopTest, TextWithoutStopIsSearchedToItsEnd) {
  for (std::size_t size = 0; size <= 520; ++size) {
    std::string text(size, 'a');
    for (std::size_t i = 0; i < size; i += 37) text[i] = '\t';
    ExpectSameStops(text, true);
  }
}

TEST(LineStopTest, RandomLowBytesAgreeWithTheRule) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> length(0, 700);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 300; ++round) {
    std::string text(static_cast<std::size_t>(length(random)), ' ');
    // Sparse low bytes, so that stops fall inside long runs.
    static constexpr char kLow[] = {'\r', '\n', 26, '\t', '\0', 25};
    for (char& c : text) {
      int b = byte(random);
      c = b < 6 ? kLow[b] : static_cast<char>('A' + b % 26);
    }
    ExpectSameStops(text, round % 2 == 0);
  }
}

// Both window searches on `window`, held in a block of exactly the
// window's size so that the sanitizers see a read past it.
void ExpectFirstCandidate(const std::string& window, std::size_t expected) {
  ASSERT_EQ(window.size(), kLineWindow);
  std::unique_ptr<char[]> block(new char[kLineWindow]);
  window.copy(block.get(), kLineWindow);
#if LINE_STOP_AVX2
  if (HasAvx2()) {
    EXPECT_EQ(FirstOfWindow(CandidatesInWindowAvx2(block.get())), expected)
        << testing::PrintToString(window);
  }
#endif
  EXPECT_EQ(FirstOfWindow(CandidatesInWindowBaseline(block.get())), expected)
      << testing::PrintToString(window);
}

// Each byte of at most 26 is a candidate at every offset of the window,
// the first of two wherever the second is (in the same half or the
// other); bytes above 26, the non-ASCII ones included, are none.
TEST(LineStopTest, WindowFindsTheFirstCandidate) {
  std::string none(kLineWindow, 'x');
  for (std::size_t i = 0; i < kLineWindow; ++i) {
    none[i] = static_cast<char>(27 + i % 229);  // 27 to 255
  }
  ExpectFirstCandidate(none, kLineWindow);
  for (char low : {'\r', '\n', char{26}, '\t', '\0', char{25}}) {
    for (std::size_t at = 0; at < kLineWindow; ++at) {
      std::string window = none;
      window[at] = low;
      ExpectFirstCandidate(window, at);
      for (std::size_t later = at + 1; later < kLineWindow; later += 9) {
        window[later] = '\r';
      }
      ExpectFirstCandidate(window, at);
    }
  }
}

}  // namespace

}  // namespace common
