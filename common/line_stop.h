// Finding where a text line's run of ordinary characters ends: at CR,
// Ctrl-Z, or (when `lf_stops`) LF. The search the line reader spends its
// time in, kept apart so that each way of doing it can be tested alone.
#pragma once

namespace common {

// The first stop from `at` on, or `end` when there is none before it; the
// widest vectors the processor has.
const char* FindLineStop(const char* at, const char* end, bool lf_stops);

// The same with SSE2 (a byte loop where there is none): what FindLineStop
// uses on processors without AVX2.
const char* FindLineStopBaseline(const char* at, const char* end,
                                 bool lf_stops);

}  // namespace common
