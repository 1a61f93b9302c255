// The soak: dbcomp on the largest source and ljprint on a text of several
// gigabytes read from a pipe, each under a pseudo-terminal, with results
// checked against figures computed here independently and the peak memory
// of a small run compared with that of the large one.
//
//   soak_driver dbcomp DBCOMP DBFIND DIR
//   soak_driver ljprint LJPRINT DIR MEGABYTES
//
// Prints its figures and exits non-zero when a check fails.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/pty_session.h"
#include "tests/support/temp_files.h"

namespace {

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++g_failures;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since)
      .count();
}

// Largest peak resident size, in KB, of the children reaped so far.
long ChildrenPeakKb() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

std::uint64_t FileSizeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

// ---- dbcomp ----

// Writes a source of `keys` key words (the last key line holds more words
// than are left, so KeyCount stops within it) with records of every kind,
// the largest near the RecordBuffer's 16000 bytes. Returns the data file
// size the compiler must produce.
std::uint64_t WriteSource(const std::string& path, int keys) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::uint64_t data = 0;
  std::string line255(255, 'L');
  std::string word20(20, 'w');
  for (int i = 0; i < keys - 1; ++i) {
    switch (i % 6) {
      case 0:  // single-line item of 255 characters
        std::fprintf(f, ":S%d\r\n%s\r\n", i, line255.c_str());
        data += 8 + 256;
        break;
      case 1:  // text item of exactly 16000 bytes: six parameter words
               // (5 x 21 + 15 bytes) and 62 lines of 255
        std::fprintf(f, ":T%d\r\n>2 0", i);
        for (int w = 0; w < 5; ++w) std::fprintf(f, " %s", word20.c_str());
        std::fprintf(f, " %s\r\n", std::string(14, 'x').c_str());
        for (int l = 0; l < 62; ++l) std::fprintf(f, "%s\r\n", line255.c_str());
        data += 16000;
        break;
      case 2:  // index item: 100 words of 20 characters, 10 a line
        std::fprintf(f, ":I%d\r\n>1 3\r\n", i);
        for (int l = 0; l < 10; ++l) {
          for (int w = 0; w < 10; ++w) std::fprintf(f, "%s ", word20.c_str());
          std::fprintf(f, "\r\n");
        }
        data += 8 + 100 * 21;
        break;
      case 3:  // icon item: LOGO.ICN of 15000 bytes
        std::fprintf(f, ":LOGO\r\n>4 0 P\r\n");
        data += 8 + 2 + 15000;
        break;
      case 4:  // header-only record
        std::fprintf(f, ":H%d\r\n.\r\n", i);
        data += 8;
        break;
      case 5:  // unannounced text item of 10 short lines
        std::fprintf(f, ":U%d\r\n>3 9\r\n", i);
        for (int l = 0; l < 10; ++l) std::fprintf(f, "line %d\r\n", l);
        data += 8;
        for (int l = 0; l < 10; ++l) data += 1 + std::to_string(l).size() + 5;
        break;
    }
  }
  // Entries stop at the last key; the record is still written, and
  // nothing after it is compiled. At the limit the two words after LAST1
  // and the key word NEVER are counted as left out.
  std::fprintf(f, ":LAST1 LAST2 LAST3\r\nlast\r\n:NEVER\r\nnever\r\n");
  data += 8 + 5;
  // Below the limit all three words are entered and the pass goes on.
  if (keys + 2 <= 15000) data += 8 + 6;
  std::fclose(f);
  return data;
}

// Key words a source of `keys` keys leaves out of the index.
int KeysLeftOut(int keys) { return keys + 2 <= 15000 ? 0 : keys + 3 - 15000; }

// Compiles BASE in `dir`, pressing Enter at both pauses; `session` keeps
// the screen.
int RunDbcomp(test_support::PtySession& session, const std::string& program,
              const std::string& dir, const std::string& base, int keys) {
  test_support::StartPty(session, program, dir);
  if (!test_support::WaitForScreen(session, "filename : ", 10000)) return -1;
  test_support::TypeKeys(session, base + "\r");
  if (!test_support::WaitForScreen(session, "swap = ", 600000)) return -2;
  std::size_t at = session.screen.find("swap = ");
  test_support::TypeKeys(session, "\r");
  std::string last = "\r\n" + std::to_string(keys) + ",";
  if (!test_support::WaitForScreen(session, last, 600000, at)) return -3;
  test_support::TypeKeys(session, "\r");
  return test_support::FinishPty(session, 600000);
}

int SoakDbcomp(const std::string& dbcomp, const std::string& dbfind,
               const std::string& dir) {
  test_support::WriteFileBytes(dir + "/LOGO.ICN", std::string(15000, '\x5A'));
  const int kSmall = 60, kLarge = 15000;
  std::uint64_t small_data = WriteSource(dir + "/SMALL.DBL", kSmall);
  std::uint64_t large_data = WriteSource(dir + "/SOAK.DBL", kLarge);

  test_support::PtySession small;
  Check(RunDbcomp(small, dbcomp, dir, "SMALL", kSmall) == 0,
        "small run exits 0");
  Check(FileSizeOf(dir + "/SMALL.DBS") == small_data, "small data file size");
  long small_peak = ChildrenPeakKb();

  auto start = std::chrono::steady_clock::now();
  test_support::PtySession large;
  int code = RunDbcomp(large, dbcomp, dir, "SOAK", kLarge);
  double took = Seconds(start);
  long large_peak = ChildrenPeakKb();
  // The files are complete; the key words that did not fit are reported
  // and make the exit code 1.
  std::string report = "Key table full, key words left out: " +
                       std::to_string(KeysLeftOut(kLarge)) + "\r\n";
  Check(code == 1, "large run exits 1 (got " + std::to_string(code) + ")");
  Check(large.screen.find(report) != std::string::npos,
        "large run reports " + std::to_string(KeysLeftOut(kLarge)) +
            " key words left out");
  std::uint64_t data_size = FileSizeOf(dir + "/SOAK.DBS");
  Check(data_size == large_data, "data file " + std::to_string(data_size) +
                                     " bytes, computed " +
                                     std::to_string(large_data));
  Check(FileSizeOf(dir + "/SOAK.IDX") == 8u * kLarge,
        "index file holds 15000 entries");
  std::string command =
      "cd '" + dir + "' && '" + dbfind + "' --check SOAK > check.txt 2>&1";
  int check = std::system(command.c_str());
  Check(check == 0,
        "dbfind --check: " + test_support::ReadFileBytes(dir + "/check.txt"));
  Check(large_peak <= small_peak + 512,
        "memory flat: peak " + std::to_string(small_peak) + " KB (60 keys), " +
            std::to_string(large_peak) + " KB (15000 keys)");
  std::printf(
      "dbcomp: source %llu bytes, data %llu bytes, %.2f s with the "
      "pauses answered at once\n",
      static_cast<unsigned long long>(FileSizeOf(dir + "/SOAK.DBL")),
      static_cast<unsigned long long>(data_size), took);
  return g_failures == 0 ? 0 : 1;
}

// ---- ljprint ----

// The printer stream a text of body lines and ".FF" lines must give, by
// the page rules, with numbering off (".NP") and a margin of 8.
struct PageModel {
  std::uint64_t bytes = 16;  // PrinterSetup
  std::uint64_t feeds = 0;
  int line_count = 0;
  bool first_pending = true;

  void StartPage(bool at_end) {
    if (at_end) return;
    line_count = 0;
    bytes += 6;  // the empty header line and two more line ends
  }
  void EndPage(bool at_end) {
    bytes += 1;
    ++feeds;
    StartPage(at_end);
  }
  void Body(std::size_t length, bool at_end) {
    if (first_pending) {
      StartPage(at_end);
      first_pending = false;
    }
    ++line_count;
    bytes += 8 + length + 2;
    if (line_count == 75) EndPage(at_end);
  }
  void Finish() {
    if (line_count < 75) {
      bytes += 1;
      ++feeds;
    }
    bytes += 29;  // PrinterRestore, whose form feed ends no page of ours
  }
};

// Line i of the text after the two commands: a ".FF" every 9973 lines,
// else a body line of 0 to 199 characters.
bool IsFormFeedLine(std::uint64_t i) { return i % 9973 == 9972; }
std::size_t BodyLength(std::uint64_t i) { return i % 200; }

// Writes the text to `fifo`: ".NP", ".LM 8", then lines until `total`
// bytes have gone; returns the line count through `lines`.
void WriteText(const std::string& fifo, std::uint64_t total,
               std::uint64_t* lines, PageModel* model) {
  int fd = open(fifo.c_str(), O_WRONLY);
  std::string chunk = ".NP\r\n.LM 8\r\n";
  std::string body(200, 'b');
  std::uint64_t written = 0, i = 0;
  while (written + chunk.size() < total) {
    bool last = written + chunk.size() + 300 >= total;
    if (IsFormFeedLine(i)) {
      chunk += ".FF\r\n";
      model->EndPage(last);
    } else {
      chunk.append(body, 0, BodyLength(i));
      chunk += "\r\n";
      model->Body(BodyLength(i), last);
    }
    ++i;
    if (chunk.size() >= (1 << 20) || last) {
      std::size_t done = 0;
      while (done < chunk.size()) {
        ssize_t n = write(fd, chunk.data() + done, chunk.size() - done);
        if (n <= 0) break;
        done += n;
      }
      written += chunk.size();
      chunk.clear();
      if (last) break;
    }
  }
  close(fd);
  model->Finish();
  *lines = i;
}

// Reads the printer FIFO, counting bytes and form feeds.
void CountPrinter(const std::string& fifo, std::uint64_t* bytes,
                  std::uint64_t* feeds) {
  int fd = open(fifo.c_str(), O_RDONLY);
  static char buffer[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    *bytes += n;
    for (ssize_t k = 0; k < n; ++k) *feeds += buffer[k] == '\f';
  }
  close(fd);
}

int RunLjprintOn(const std::string& program, const std::string& dir,
                 std::uint64_t total, const std::string& label) {
  std::string text = dir + "/text.fifo", printer = dir + "/LPT1";
  unlink(text.c_str());
  unlink(printer.c_str());
  mkfifo(text.c_str(), 0600);
  mkfifo(printer.c_str(), 0600);
  std::uint64_t bytes = 0, feeds = 0, lines = 0;
  PageModel model;
  std::thread counter(CountPrinter, printer, &bytes, &feeds);
  std::thread writer(WriteText, text, total, &lines, &model);
  auto start = std::chrono::steady_clock::now();
  test_support::PtySession session;
  test_support::PtyOptions options;
  options.stdin_path = text;  // an empty name prints standard input
  test_support::StartPty(session, program, dir, options);
  bool prompted = test_support::WaitForScreen(session, "name : ", 10000);
  if (prompted) test_support::TypeKeys(session, "\r");
  int code = test_support::FinishPty(session, 3600 * 1000);
  writer.join();
  counter.join();
  double took = Seconds(start);
  Check(prompted && code == 0,
        label + ": exits 0 (got " + std::to_string(code) + ")");
  Check(session.screen.find("Finished.") != std::string::npos,
        label + ": Finished. shown");
  // The restore's own form feed is no page.
  Check(bytes == model.bytes, label + ": printer bytes " +
                                  std::to_string(bytes) + ", computed " +
                                  std::to_string(model.bytes));
  Check(feeds == model.feeds + 1,
        label + ": pages " + std::to_string(feeds - 1) + ", computed " +
            std::to_string(model.feeds));
  std::printf("ljprint %s: %llu text lines, %.2f s, %.0f MB/s\n", label.c_str(),
              static_cast<unsigned long long>(lines), took, total / 1e6 / took);
  return code;
}

int SoakLjprint(const std::string& ljprint, const std::string& dir,
                std::uint64_t megabytes) {
  RunLjprintOn(ljprint, dir, 1000000, "1 MB text");
  long small_peak = ChildrenPeakKb();
  RunLjprintOn(ljprint, dir, megabytes * 1000000,
               std::to_string(megabytes) + " MB text");
  long large_peak = ChildrenPeakKb();
  Check(large_peak <= small_peak + 256,
        "memory flat: peak " + std::to_string(small_peak) + " KB (1 MB), " +
            std::to_string(large_peak) + " KB (" + std::to_string(megabytes) +
            " MB)");
  return g_failures == 0 ? 0 : 1;
}

}  // namespace

// `path` made absolute: the programs run in the soak directory.
std::string Absolute(const char* path) {
  char* resolved = realpath(path, nullptr);
  std::string result = resolved ? resolved : path;
  std::free(resolved);
  return result;
}

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  for (int a = 2; a < argc && a < 5; ++a) {
    if (!(mode == "ljprint" && a == 4)) {
      static std::string kept[5];
      kept[a] = Absolute(argv[a]);
      argv[a] = kept[a].data();
    }
  }
  if (mode == "dbcomp" && argc == 5)
    return SoakDbcomp(argv[2], argv[3], argv[4]);
  if (mode == "ljprint" && argc == 5) {
    return SoakLjprint(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10));
  }
  std::fprintf(stderr,
               "usage: soak_driver dbcomp DBCOMP DBFIND DIR\n"
               "       soak_driver ljprint LJPRINT DIR MEGABYTES\n");
  return 2;
}
