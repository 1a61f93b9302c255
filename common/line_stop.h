// Finding where a text line's run of ordinary characters ends: at CR,
// Ctrl-Z, or (when `lf_stops`) LF. The search the line reader spends its
// time in, kept apart so that each way of doing it can be tested alone.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// AVX2 is used where the processor has it, chosen at run time: the
// programs are built for any x86-64.
#if defined(__SSE2__) && defined(__x86_64__) && \
    (defined(__GNUC__) || defined(__clang__))
#define LINE_STOP_AVX2 1
#endif

namespace common {

// Bytes searched at once from a line's start for its end.
constexpr std::size_t kLineWindow = 128;

// The first stop from `at` on, or `end` when there is none before it; the
// widest vectors the processor has.
const char* FindLineStop(const char* at, const char* end, bool lf_stops);

// The same with SSE2 (a byte loop where there is none): what FindLineStop
// uses on processors without AVX2.
const char* FindLineStopBaseline(const char* at, const char* end,
                                 bool lf_stops);

// Whether the processor and the kernel let the program use AVX2.
bool HasAvx2();

// One bit per byte of a window, its first byte the lowest bit.
using WindowBits = unsigned __int128;

// The offset of the first byte marked in `bits`; kLineWindow when none is.
// No branch on where it is.
[[gnu::always_inline]] inline std::size_t FirstOfWindow(WindowBits bits) {
  auto low = static_cast<std::uint64_t>(bits);
  auto high = static_cast<std::uint64_t>(bits >> 64);
  // countr_zero of 0 is 64.
  return static_cast<std::size_t>(std::countr_zero(low)) +
         (static_cast<std::size_t>(std::countr_zero(high)) &
          (0 - std::size_t{low == 0}));
}

// The candidates for a stop (bytes of at most 26: CR, LF, Ctrl-Z, but also
// a tab or another control character) among the kLineWindow bytes from
// `at`, all of which must be readable; the usual line holds none before
// its CR, so that it ends at the first. All of them, without a test of
// their minimum first: most windows hold a candidate. Inline, so that a loop
// over lines compiled for each kind of processor keeps its state in registers;
// the loop then chooses the kind once, not once per line.
[[gnu::always_inline]] inline WindowBits CandidatesInWindowBaseline(
    const char* at) {
  static_assert(kLineWindow == 128);
#if defined(__SSE2__)
  std::uint64_t halves[2] = {0, 0};
  for (int i = 0; i < 8; ++i) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at) + i);
    // The subtraction saturates at 0 for exactly the bytes of at most 26.
    auto low = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
        _mm_subs_epu8(block, _mm_set1_epi8(26)), _mm_setzero_si128())));
    halves[i / 4] |= std::uint64_t{low} << (16 * (i % 4));
  }
  return WindowBits{halves[1]} << 64 | halves[0];
#else
  WindowBits bits = 0;
  for (std::size_t offset = 0; offset < kLineWindow; ++offset) {
    if (static_cast<unsigned char>(at[offset]) <= 26) {
      bits |= WindowBits{1} << offset;
    }
  }
  return bits;
#endif
}

#if LINE_STOP_AVX2
// The same with AVX2.
[[gnu::target("avx2")]] inline WindowBits CandidatesInWindowAvx2(
    const char* at) {
  static_assert(kLineWindow == 128);
  std::uint64_t quarters[4];
  for (int i = 0; i < 4; ++i) {
    __m256i block =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at) + i);
    quarters[i] = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_subs_epu8(block, _mm256_set1_epi8(26)),
                          _mm256_setzero_si256())));
  }
  return WindowBits{quarters[2] | quarters[3] << 32} << 64 |
         (quarters[0] | quarters[1] << 32);
}
#endif

}  // namespace common
