#include "common/line_stop.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// The C library's header is C: clang's C++ does not take its _Bool.
#if LINE_STOP_AVX2 && __has_include(<sys/platform/x86.h>) && \
    !defined(__clang__)
#include <sys/platform/x86.h>
#endif

namespace common {

namespace {

constexpr char kCtrlZ = 26;

// Whether `c` stops the run. CR, LF and Ctrl-Z are all at most 26, so the
// vector searches below look for bytes of at most 26 (one unsigned
// comparison) and check the few they find with this.
bool IsStop(unsigned char c, bool lf_stops) {
  return c == '\r' || c == kCtrlZ || (c == '\n' && lf_stops);
}

#if defined(__SSE2__)
// The first candidate in `low` (one bit per byte from `at`) that is a
// stop, or nullptr; candidates that are none (a tab, an LF that does not
// stop) are passed over.
const char* FirstStopIn(const char* at, std::uint64_t low, bool lf_stops) {
  for (; low != 0; low &= low - 1) {
    const char* hit = at + __builtin_ctzll(low);
    if (IsStop(static_cast<unsigned char>(*hit), lf_stops)) return hit;
  }
  return nullptr;
}

__m128i Load16(const char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// One bit for each byte of `block` that is at most 26: the subtraction
// saturates at 0 for exactly those.
std::uint32_t LowBytes16(__m128i block) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
      _mm_subs_epu8(block, _mm_set1_epi8(kCtrlZ)), _mm_setzero_si128())));
}

// The candidates among the 64 bytes at `bytes`; 0, the usual case inside
// a long line, is known after one test of the bytewise minimum of the
// four blocks.
std::uint64_t LowBytes64(const char* bytes) {
  __m128i a = Load16(bytes);
  __m128i b = Load16(bytes + 16);
  __m128i c = Load16(bytes + 32);
  __m128i d = Load16(bytes + 48);
  if (LowBytes16(_mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d))) == 0) {
    return 0;
  }
  return LowBytes16(a) | std::uint64_t{LowBytes16(b)} << 16 |
         std::uint64_t{LowBytes16(c)} << 32 |
         std::uint64_t{LowBytes16(d)} << 48;
}
#endif

#if LINE_STOP_AVX2
[[gnu::target("avx2")]] __m256i Load32(const char* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

// One bit for each byte of `block` that is at most 26.
[[gnu::target("avx2")]] std::uint32_t LowBytes32(__m256i block) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(
      _mm256_cmpeq_epi8(_mm256_subs_epu8(block, _mm256_set1_epi8(kCtrlZ)),
                        _mm256_setzero_si256())));
}

// 32 bytes first, where short lines end; then 128 bytes a round, one test
// of the bytewise minimum passing over a stretch without a candidate; the
// last bytes (fewer than 128) by the baseline search.
[[gnu::target("avx2")]] const char* FindLineStopAvx2(const char* at,
                                                     const char* end,
                                                     bool lf_stops) {
  if (end - at < 32) return FindLineStopBaseline(at, end, lf_stops);
  if (const char* stop = FirstStopIn(at, LowBytes32(Load32(at)), lf_stops)) {
    return stop;
  }
  for (at += 32; end - at >= 128; at += 128) {
    __m256i a = Load32(at);
    __m256i b = Load32(at + 32);
    __m256i c = Load32(at + 64);
    __m256i d = Load32(at + 96);
    __m256i least =
        _mm256_min_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(c, d));
    if (LowBytes32(least) == 0) continue;
    std::uint64_t first = LowBytes32(a) | std::uint64_t{LowBytes32(b)} << 32;
    if (const char* stop = FirstStopIn(at, first, lf_stops)) return stop;
    std::uint64_t second = LowBytes32(c) | std::uint64_t{LowBytes32(d)} << 32;
    if (const char* stop = FirstStopIn(at + 64, second, lf_stops)) {
      return stop;
    }
  }
  return FindLineStopBaseline(at, end, lf_stops);
}
#endif

}  // namespace

const char* FindLineStopBaseline(const char* at, const char* end,
                                 bool lf_stops) {
#if defined(__SSE2__)
  for (; end - at >= 64; at += 64) {
    if (const char* stop = FirstStopIn(at, LowBytes64(at), lf_stops)) {
      return stop;
    }
  }
  for (; end - at >= 16; at += 16) {
    if (const char* stop = FirstStopIn(at, LowBytes16(Load16(at)), lf_stops)) {
      return stop;
    }
  }
#endif
  while (at < end && !IsStop(static_cast<unsigned char>(*at), lf_stops)) ++at;
  return at;
}

#if LINE_STOP_AVX2
namespace {

// Whether the processor and the kernel let the program use AVX2. The C
// library's loader has asked the processor already: its answer is read
// here, since each cpuid instruction traps to the hypervisor in a virtual
// machine (about 13 us each here), and the compiler's own test makes a
// dozen of them at start-up, a fifth of a short run.
bool AskForAvx2() {
#if defined(CPU_FEATURE_ACTIVE)
  return CPU_FEATURE_ACTIVE(AVX2);
#else
  return __builtin_cpu_supports("avx2");
#endif
}

const bool kHasAvx2 = AskForAvx2();

}  // namespace
#endif

const char* FindLineStop(const char* at, const char* end, bool lf_stops) {
#if LINE_STOP_AVX2
  if (kHasAvx2) {
    return FindLineStopAvx2(at, end, lf_stops);
  }
#endif
  return FindLineStopBaseline(at, end, lf_stops);
}

bool HasAvx2() {
#if LINE_STOP_AVX2
  return kHasAvx2;
#else
  return false;
#endif
}

}  // namespace common
