// dbfind: 10,000 lookups against a 15000-key database, and a check of it.
// The database is written in the set-up by the test generator, which
// follows the file formats (records of every kind, one to three keys each).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "dbfind/check.h"
#include "dbfind/dump.h"
#include "dbfind/lookup.h"
#include "dbfind/test_database.h"

namespace {

constexpr std::uint32_t kKeys = 15000;
constexpr int kLookups = 10000;

// The database, written once and opened once for every benchmark.
Database& BenchDatabase() {
  static Database db;
  static bool ready = false;
  if (!ready) {
    char dir[] = "/tmp/dbfind_bench.XXXXXX";
    if (mkdtemp(dir) == nullptr) abort();
    std::string base = std::string(dir) + "/BENCH";
    WriteTestDatabase(base, BuildTestDatabase(GeneratedRecords(kKeys)));
    Output out;
    OpenDatabase(out, base, db);
    ready = true;
  }
  return db;
}

// Each iteration looks up 10,000 key words (with a miss every tenth), with
// the decoded records written to memory.
void BM_TenThousandLookups(benchmark::State& state) {
  Database& db = BenchDatabase();
  db.data.read_ahead = 0;
  std::string words[kLookups];
  for (int i = 0; i < kLookups; ++i) {
    std::uint32_t k = static_cast<std::uint32_t>(i) * 7919 % kKeys;
    words[i] = (i % 10 == 9 ? "Q" : "K") + GeneratedKey(k);
  }
  Output out;
  out.fd = -1;
  std::uint64_t index_reads = 0;
  for (auto _ : state) {
    db.index.reads = 0;
    for (const std::string& word : words) {
      out.text.clear();
      benchmark::DoNotOptimize(LookUpWord(out, db, word, false));
    }
    index_reads = db.index.reads;
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
  state.counters["index_reads_per_lookup"] =
      static_cast<double>(index_reads) / kLookups;
}
BENCHMARK(BM_TenThousandLookups)->Unit(benchmark::kMillisecond);

void BM_Check(benchmark::State& state) {
  Database& db = BenchDatabase();
  Output out;
  out.fd = -1;
  for (auto _ : state) {
    out.text.clear();
    if (CheckDatabase(out, db, "BENCH") != 0) state.SkipWithError("unsound");
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(db.data.size + db.index.size));
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond);

void BM_Dump(benchmark::State& state) {
  Database& db = BenchDatabase();
  Output out;
  out.fd = -1;
  for (auto _ : state) {
    out.text.clear();
    DumpDatabase(out, db, false);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(db.data.size));
}
BENCHMARK(BM_Dump)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
