// dbfind: 10,000 lookups against a 15000-key database, and a check of it.
// The database is written in the set-up by the test generator, which
// follows the file formats (records of every kind, one to three keys each).
// Then --check and --dump of a database with a 32M-entry index.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dbfind/check.h"
#include "dbfind/dump.h"
#include "dbfind/lookup.h"
#include "tests/support/test_database.h"

namespace {

constexpr std::uint32_t kKeys = 15000;
constexpr int kLookups = 10000;

// A database opened for the rest of the run.
dbfind::Database& OpenedDatabase(const std::string& base) {
  dbfind::Database* db = new dbfind::Database;
  dbfind::Output out;
  dbfind::OpenDatabase(out, base, *db);
  return *db;
}

std::string WriteBenchDatabase() {
  char dir[] = "/tmp/dbfind_bench.XXXXXX";
  if (mkdtemp(dir) == nullptr) abort();
  std::string base = std::string(dir) + "/BENCH";
  test_support::WriteTestDatabase(
      base,
      test_support::BuildTestDatabase(test_support::GeneratedRecords(kKeys)));
  return base;
}

// The database, written once and opened once for every benchmark.
dbfind::Database& BenchDatabase() {
  static dbfind::Database& db = OpenedDatabase(WriteBenchDatabase());
  return db;
}

// Each iteration looks up 10,000 key words (with a miss every tenth), with
// the decoded records written to memory.
void BM_TenThousandLookups(benchmark::State& state) {
  dbfind::Database& db = BenchDatabase();
  db.data.read_ahead = 0;
  std::string words[kLookups];
  for (int i = 0; i < kLookups; ++i) {
    std::uint32_t k = static_cast<std::uint32_t>(i) * 7919 % kKeys;
    // Appended, not concatenated with the literal: GCC 12 with LTO warns
    // wrongly about the literal's copy.
    words[i] = test_support::GeneratedKey(k);
    words[i].insert(0, 1, i % 10 == 9 ? 'Q' : 'K');
  }
  dbfind::Output out;
  out.fd = -1;
  std::uint64_t index_reads = 0;
  for (auto _ : state) {
    db.index.reads = 0;
    for (const std::string& word : words) {
      out.text.clear();
      benchmark::DoNotOptimize(dbfind::LookUpWord(out, db, word, false));
    }
    index_reads = db.index.reads;
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
  state.counters["index_reads_per_lookup"] =
      static_cast<double>(index_reads) / kLookups;
}
BENCHMARK(BM_TenThousandLookups)->Unit(benchmark::kMillisecond);

void CheckEachIteration(benchmark::State& state, dbfind::Database& db) {
  dbfind::Output out;
  out.fd = -1;
  for (auto _ : state) {
    out.text.clear();
    if (dbfind::CheckDatabase(out, db, "BENCH") != 0)
      state.SkipWithError("unsound");
  }
}

void BM_Check(benchmark::State& state) {
  dbfind::Database& db = BenchDatabase();
  CheckEachIteration(state, db);
  state.SetBytesProcessed(
      state.iterations() *
      static_cast<std::int64_t>(db.data.size + db.index.size));
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond);

void BM_Dump(benchmark::State& state) {
  dbfind::Database& db = BenchDatabase();
  dbfind::Output out;
  out.fd = -1;
  for (auto _ : state) {
    out.text.clear();
    dbfind::DumpDatabase(out, db, false);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(db.data.size));
}
BENCHMARK(BM_Dump)->Unit(benchmark::kMillisecond);

// A database of `records` single-line records of 12 bytes and two index
// entries per record (a 256 MB index for 16M records), written straight
// by the file formats: KeyHash ascends with the entry's place, and the
// KeyOffsets are scattered over the records, so that the entries in
// KeyOffset order are far from index order.
std::string WriteLargeDatabase(std::uint32_t records) {
  char dir[] = "/tmp/dbfind_bench_large.XXXXXX";
  if (mkdtemp(dir) == nullptr) abort();
  std::string base = std::string(dir) + "/LARGE";
  std::FILE* data = std::fopen((base + ".DBS").c_str(), "wb");
  const unsigned char record[12] = {0, 0, 0, 12, 0, 1, 0, 0, 3, 'a', 'b', 'c'};
  for (std::uint32_t r = 0; r < records; ++r) std::fwrite(record, 12, 1, data);
  std::fclose(data);
  std::FILE* index = std::fopen((base + ".IDX").c_str(), "wb");
  std::vector<std::uint8_t> entries(8 * 65536);
  const std::uint64_t count = 2 * std::uint64_t{records};
  for (std::uint64_t i = 0; i < count;) {
    std::size_t n = 0;
    for (; n < 65536 && i < count; ++n, ++i) {
      std::uint32_t hash = static_cast<std::uint32_t>(i) + 0x80000000u;
      std::uint32_t r =
          static_cast<std::uint32_t>((i % records) * 2654435761u % records);
      std::uint32_t offset = 12 * r;
      for (std::size_t b = 0; b < 4; ++b) {
        entries[8 * n + b] = static_cast<std::uint8_t>(hash >> (8 * b));
        entries[8 * n + 4 + b] = static_cast<std::uint8_t>(offset >> (8 * b));
      }
    }
    std::fwrite(entries.data(), 8, n, index);
  }
  std::fclose(index);
  static std::string made;
  made = base;
  std::atexit([] {  // half a gigabyte is not left behind
    unlink((made + ".DBS").c_str());
    unlink((made + ".IDX").c_str());
    rmdir(made.substr(0, made.rfind('/')).c_str());
  });
  return base;
}

double PeakMegabytes() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

// 16M records: the number is prime to the multiplier, so every record has
// exactly two entries and the files are sound.
constexpr std::uint32_t kLargeRecords = 16 * 1024 * 1024 + 1;

dbfind::Database& LargeDatabase() {
  static dbfind::Database& db =
      OpenedDatabase(WriteLargeDatabase(kLargeRecords));
  return db;
}

void BM_CheckLargeIndex(benchmark::State& state) {
  dbfind::Database& db = LargeDatabase();
  CheckEachIteration(state, db);
  state.counters["index_entries"] = static_cast<double>(db.index.entry_count);
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_CheckLargeIndex)->Unit(benchmark::kSecond)->Iterations(1);

void BM_DumpLargeIndex(benchmark::State& state) {
  dbfind::Database& db = LargeDatabase();
  dbfind::Output out;
  out.fd = open("/dev/null", O_WRONLY);
  for (auto _ : state) dbfind::DumpDatabase(out, db, false);
  dbfind::FlushOutput(out);
  close(out.fd);
  state.counters["index_entries"] = static_cast<double>(db.index.entry_count);
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_DumpLargeIndex)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
