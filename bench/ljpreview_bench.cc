// ljpreview on jobs of 100 and 1000 full pages (75 body lines of 40 to 79
// characters each, printed by ljprint): the stream rendered as
// text and as PDF, each against a floor of the least work on the same
// bytes (one pass over the stream and the output's bytes written in 64 KB
// pieces), with the peak memory, which must not grow with the pages.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "ljpreview/cairo_renderer.h"
#include "ljpreview/page_text.h"
#include "ljpreview/stream_parser.h"
#include "ljpreview/symbol_sets.h"

namespace {

constexpr std::size_t kPiece = 64 * 1024;

using Clock = std::chrono::steady_clock;

// The text of a job of `pages` full pages.
std::string WriteJobText(int pages) {
  char path[] = "/tmp/ljpreview_bench.XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) std::abort();
  std::string text;
  for (long i = 0; i < pages * 75L; ++i) {
    std::size_t length = 40 + static_cast<std::size_t>((i * 37) % 40);
    for (std::size_t c = 0; c < length; ++c) {
      char letter = static_cast<char>('a' + (i + static_cast<long>(c)) % 26);
      text.push_back(c % 7 == 6 ? ' ' : letter);
    }
    text += "\r\n";
  }
  if (write(fd, text.data(), text.size()) !=
      static_cast<ssize_t>(text.size())) {
    std::abort();
  }
  close(fd);
  return path;
}

// The printer stream of that job: what `ljprint -o - FILE` writes.
const std::string& JobStream(int pages) {
  static std::map<int, std::string> streams;
  std::string& stream = streams[pages];
  if (!stream.empty()) return stream;
  std::string path = WriteJobText(pages);
  std::string command = std::string(DBTOOLS_LJPRINT_PATH) + " -o - " + path;
  FILE* output = popen(command.c_str(), "r");
  if (output == nullptr) std::abort();
  char block[kPiece];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, output)) > 0;) {
    stream.append(block, n);
  }
  if (pclose(output) != 0) std::abort();
  unlink(path.c_str());
  return stream;
}

double PeakMemoryMb() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

// The floor: one pass over the stream (counting its line feeds) and
// `output_bytes` written to `fd` in 64 KB pieces.
double FloorSeconds(const std::string& stream, std::size_t output_bytes,
                    int fd) {
  static char block[kPiece];
  auto start = Clock::now();
  std::size_t lines = 0;
  for (const char *p = stream.data(), *end = p + stream.size();
       (p = static_cast<const char*>(
            std::memchr(p, '\n', static_cast<std::size_t>(end - p))));) {
    ++lines;
    ++p;
  }
  benchmark::DoNotOptimize(lines);
  lseek(fd, 0, SEEK_SET);
  for (std::size_t done = 0; done < output_bytes; done += kPiece) {
    std::size_t n = std::min(kPiece, output_bytes - done);
    if (write(fd, block, n) != static_cast<ssize_t>(n)) std::abort();
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Where the printer is in the stream.
struct StreamCursor {
  std::string_view rest;
  bool finished = false;
};

// The next page the printer ejects from the stream, read 64 KB at a time;
// false after the last.
bool NextPage(StreamCursor& cursor, ljpreview::PrinterState& printer,
              ljpreview::Page& page) {
  ljpreview::ClearPage(page);
  while (!cursor.rest.empty()) {
    std::string_view piece = cursor.rest.substr(0, kPiece);
    std::size_t size = piece.size();
    bool ejected = ljpreview::ParseUntilPage(printer, piece, page);
    cursor.rest.remove_prefix(size - piece.size());
    if (ejected) return true;
  }
  if (cursor.finished) return false;
  cursor.finished = true;
  return ljpreview::FinishStream(printer, page);
}

void SetCounters(benchmark::State& state, double seconds, double floor,
                 int pages) {
  double runs = static_cast<double>(state.iterations());
  state.counters["pages"] = pages;
  state.counters["seconds_per_job"] = seconds / runs;
  state.counters["x_floor"] = seconds / runs / floor;
  state.counters["peak_MB"] = PeakMemoryMb();
}

void BM_TextPages(benchmark::State& state) {
  const std::string& stream = JobStream(static_cast<int>(state.range(0)));
  static ljpreview::PrinterState printer;
  static ljpreview::Page page;
  static ljpreview::TextGrid grid;
  static ljpreview::SymbolSetTables symbol_sets;
  std::string_view missing;
  ljpreview::LoadSymbolSets(symbol_sets, missing);
  int null_fd = open("/dev/null", O_WRONLY);
  std::string text;
  std::size_t text_bytes = 0;
  int pages = 0;
  double seconds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    text_bytes = 0;
    StreamCursor cursor{stream};
    ljpreview::StartPrinter(printer, ljpreview::kLetterPaper);
    while (NextPage(cursor, printer, page)) {
      text.clear();
      if (page.number > 1) text.push_back('\f');
      ljpreview::AppendPageText(page, symbol_sets, grid, text);
      text_bytes += text.size();
      if (write(null_fd, text.data(), text.size()) < 0) std::abort();
    }
    pages = printer.pages;
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  SetCounters(state, seconds, FloorSeconds(stream, text_bytes, null_fd), pages);
  close(null_fd);
}
BENCHMARK(BM_TextPages)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PdfPages(benchmark::State& state) {
  const std::string& stream = JobStream(static_cast<int>(state.range(0)));
  static ljpreview::PrinterState printer;
  static ljpreview::Page page;
  static ljpreview::Renderer renderer;
  static ljpreview::SymbolSetTables symbol_sets;
  std::string_view missing;
  ljpreview::LoadSymbolSets(symbol_sets, missing);
  std::string path =
      "/tmp/ljpreview_bench_" + std::to_string(getpid()) + ".pdf";
  ljpreview::RenderOptions options;
  options.font_file = LJPREVIEW_FONT_FILE;
  options.pdf_path = path;
  ljpreview::PartialFiles partial;
  int pages = 0;
  double seconds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    ljpreview::OpenRenderer(renderer, options, ljpreview::kLetterPaper,
                            symbol_sets);
    StreamCursor cursor{stream};
    ljpreview::StartPrinter(printer, ljpreview::kLetterPaper);
    while (NextPage(cursor, printer, page))
      ljpreview::RenderPage(renderer, page, partial);
    ljpreview::CloseRenderer(renderer, partial);
    pages = printer.pages;
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  int fd = open(path.c_str(), O_WRONLY);
  off_t pdf_bytes = lseek(fd, 0, SEEK_END);
  state.counters["pdf_MB"] = static_cast<double>(pdf_bytes) / 1e6;
  SetCounters(state, seconds,
              FloorSeconds(stream, static_cast<std::size_t>(pdf_bytes), fd),
              pages);
  close(fd);
  unlink(path.c_str());
}
BENCHMARK(BM_PdfPages)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
