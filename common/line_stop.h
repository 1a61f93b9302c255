// Finding where a text line's run of ordinary characters ends: at CR,
// Ctrl-Z, or (when `lf_stops`) LF. The search the line reader spends its
// time in, kept apart so that each way of doing it can be tested alone.
#pragma once

#include <cstddef>

namespace common {

// Bytes searched at once from a line's start by FirstCandidateInWindow.
constexpr std::size_t kLineWindow = 128;

// The first stop from `at` on, or `end` when there is none before it; the
// widest vectors the processor has.
const char* FindLineStop(const char* at, const char* end, bool lf_stops);

// The same with SSE2 (a byte loop where there is none): what FindLineStop
// uses on processors without AVX2.
const char* FindLineStopBaseline(const char* at, const char* end,
                                 bool lf_stops);

// The offset of the first byte of at most 26 (a candidate for a stop: CR,
// LF, Ctrl-Z, but also a tab or another control character) among the
// kLineWindow bytes from `at`, all of which must be readable; kLineWindow
// when there is none. No branch on where it is: the usual line holds no
// such byte before its CR, so that it ends at the first.
std::size_t FirstCandidateInWindow(const char* at);

// The same with SSE2 (a byte loop where there is none): what
// FirstCandidateInWindow uses on processors without AVX2.
std::size_t FirstCandidateInWindowBaseline(const char* at);

}  // namespace common
