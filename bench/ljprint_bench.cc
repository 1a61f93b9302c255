// ljprint's page layout over long texts of body lines and dot commands,
// printed to /dev/null, against a bare write(2) of a body line's size.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/text_file.h"
#include "ljprint/page_layout.h"
#include "ljprint/printer.h"
#include "ljprint/printer_codes.h"
#include "ljprint/text_source.h"

namespace {

constexpr common::Site kBenchSite{0x00FE, 0x0001};

// Writes a text of `lines` lines to a temporary file, a few KB at a time so
// that making it costs no memory: mostly body lines of 0 to 79 characters,
// a dot command every 10th line, a ".FF" every 500th.
std::string MakeText(long lines) {
  char path[] = "/tmp/ljprint_bench.XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) std::abort();
  static const char* const kCommands[] = {
      ".LM 10",  ".TT Quarterly report", ".PN 3", ".NP", ".LM 20", ".x",
      ".TT PAGE"};
  static char chunk[65536];
  std::size_t used = 0;
  for (long i = 0; i < lines; ++i) {
    if (i % 500 == 499) {
      used += static_cast<std::size_t>(std::snprintf(chunk + used, 8, ".FF"));
    } else if (i % 10 == 9) {
      used += static_cast<std::size_t>(
          std::snprintf(chunk + used, 32, "%s", kCommands[(i / 10) % 7]));
    } else {
      std::size_t length = static_cast<std::size_t>((i * 37) % 80);
      std::memset(chunk + used, 'a' + i % 26, length);
      used += length;
    }
    chunk[used++] = '\r';
    chunk[used++] = '\n';
    if (used > sizeof chunk - 128 || i + 1 == lines) {
      if (write(fd, chunk, used) != static_cast<ssize_t>(used)) std::abort();
      used = 0;
    }
  }
  close(fd);
  return path;
}

double PeakMemoryKb() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss);
}

// One whole print run of the text, as the program does it after the dialogue.
void PrintOnce(const std::string& path, common::TextFile& source,
               ljprint::PrinterStream& printer) {
  ljprint::SendPrinterSetup(printer);
  ljprint::PageState page;
  ljprint::ResetPageState(page);
  common::OpenTextFile(source, path, kBenchSite);
  ljprint::InputLine line;
  ljprint::PrintText(page, source, line, printer, kBenchSite);
  common::CloseTextFile(source, kBenchSite);
  ljprint::SendPrinterRestore(printer);
}

void BM_PrintText(benchmark::State& state) {
  const long lines = state.range(0);
  const std::string path = MakeText(lines);
  static common::TextFile source;  // as in the program: fixed storage, no heap
  ljprint::PrinterStream printer;
  ljprint::OpenPrinter(printer, "/dev/null");
  for (auto _ : state) PrintOnce(path, source, printer);
  close(printer.fd);
  unlink(path.c_str());
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["time_per_line"] = benchmark::Counter(
      static_cast<double>(state.iterations() * lines),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["peak_memory_kb"] = PeakMemoryKb();
}
BENCHMARK(BM_PrintText)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The one write(2) a body line costs: 20 blanks, 40 characters, CR LF.
void BM_BareWrite(benchmark::State& state) {
  int fd = open("/dev/null", O_WRONLY);
  const std::string line = std::string(60, 'a') + "\r\n";
  for (auto _ : state) {
    benchmark::DoNotOptimize(write(fd, line.data(), line.size()));
  }
  close(fd);
  state.counters["peak_memory_kb"] = PeakMemoryKb();
}
BENCHMARK(BM_BareWrite);

}  // namespace

BENCHMARK_MAIN();
