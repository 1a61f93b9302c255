// Compiles a generated source of 15000 keys and mixed record kinds: the
// compile pass, the sort and the index pass, as the program runs them, with
// the console on /dev/null. The keyboard is /dev/null too: its end of input
// ends each pause at once, so the pauses take no time.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/console.h"
#include "dbcomp/compile_pass.h"
#include "dbcomp/file_names.h"
#include "dbcomp/index_file.h"
#include "dbcomp/key_sort.h"
#include "dbcomp/work_areas.h"

namespace {

// Writes a source of 15000 keys, 1 to 4 per key line, over every record
// kind, with a 512-byte icon file for every icon item.
void WriteSource(const std::string& name) {
  std::ofstream source(name, std::ios::binary);
  source << "Generated source for the benchmark\r\n";
  int keys = 0;
  for (int record = 0; keys < dbcomp::kMaxKeys; ++record) {
    std::string first_key = "KEY" + std::to_string(keys);
    source << ":";
    for (int w = 0; w <= record % 4 && keys < dbcomp::kMaxKeys; ++w) {
      source << "KEY" << keys++ << ",";
    }
    source << "\r\n";
    switch (record % 8) {
      case 0:
        source << "A single line of text for record " << record << ".\r\n";
        break;
      case 1:
        source << ".\r\n";
        break;
      case 2:
        source << ">0 a type line kept as it is normalised\r\n";
        break;
      case 3:
        source << ">1 3\r\napple, pear/plum\r\ncherry orange banana kiwi\r\n";
        break;
      case 4:
        source << ">2 7 green yellow\r\nPears grow on trees.\r\n.skipped\r\n"
                  "They ripen in late summer and in autumn.\r\n\r\n";
        break;
      case 5:
        source << ">3 0\r\nText without a line on the screen.\r\n";
        break;
      case 6:
        source << ">9 1 word\r\nText of a higher item type.\r\n";
        break;
      case 7:
        source << ">4 0 16 16\r\n";
        std::ofstream(first_key + ".ICN", std::ios::binary)
            << std::string(512, static_cast<char>(record));
        break;
    }
  }
}

struct BenchRun {
  std::string dir;
  common::Console console;
  dbcomp::FileNames names;
  dbcomp::KeyTable keys;
  dbcomp::RecordBuffer record_buffer;
  std::unique_ptr<dbcomp::CompileState> compile =
      std::make_unique<dbcomp::CompileState>();
};

void SetUpRun(BenchRun& run) {
  run.dir = (std::filesystem::temp_directory_path() /
             ("dbcomp_bench." + std::to_string(getpid())))
                .string();
  std::filesystem::create_directories(run.dir);
  std::filesystem::current_path(run.dir);
  WriteSource("BENCH.DBL");
  int null_fd = open("/dev/null", O_RDWR);
  common::AttachConsole(run.console, null_fd, null_fd);
  dbcomp::FormFileNames("BENCH", run.names);
  dbcomp::AllocateWorkAreas(run.keys, run.record_buffer);
}

long PeakKilobytes() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

BenchRun run;

void BM_CompileLargestSource(benchmark::State& state) {
  static bool ready = false;
  static long peak_before = 0;
  if (!ready) {
    peak_before = PeakKilobytes();
    SetUpRun(run);
    ready = true;
  }
  for (auto _ : state) {
    dbcomp::CompilePass(run.console, run.names, run.keys, run.record_buffer,
                        *run.compile);
    dbcomp::SortKeyTable(run.console, run.keys);
    dbcomp::WriteIndexFile(run.console, run.names, run.keys);
  }
  state.counters["keys"] = run.keys.key_count;
  state.counters["data_bytes"] =
      static_cast<double>(std::filesystem::file_size("BENCH.DBS"));
  // The process's peak, and how much of it the compilation added to what
  // the benchmark program itself takes.
  state.counters["peak_rss_kb"] = static_cast<double>(PeakKilobytes());
  state.counters["rss_added_kb"] =
      static_cast<double>(PeakKilobytes() - peak_before);
}
BENCHMARK(BM_CompileLargestSource)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!run.dir.empty()) {
    std::filesystem::current_path("/");
    std::filesystem::remove_all(run.dir);
  }
  return 0;
}
