#include "ljpreview/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "common/positioned_file.h"
#include "ljpreview/system_paper.h"

#ifndef LJPREVIEW_FONT_FILE
#define LJPREVIEW_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
#endif

namespace ljpreview {

namespace {

constexpr const char kVersion[] = "ljpreview 1.0\n";

constexpr const char kHelp[] =
    "usage: ljpreview [OPTIONS] [STREAM]\n"
    "\n"
    "Renders a printer stream that ljprint wrote (the file LPT1, or the\n"
    "standard input when STREAM is - or absent) into the pages a PCL laser\n"
    "printer prints from it.\n"
    "\n"
    "  -o FILE        write the pages as PDF to FILE (- for the standard\n"
    "                 output); the default is STREAM.pdf, or preview.pdf\n"
    "                 from the standard input\n"
    "  --png DIR      write every page as DIR/page-0001.png, ...\n"
    "  --dpi N        resolution of the PNG images, 10 to 600 (default 150)\n"
    "  --paper NAME   letter or a4 (default: PAPERSIZE, PAPERCONF or\n"
    "                 /etc/papersize, else letter)\n"
    "  --text         write the pages as plain text to the standard output,\n"
    "                 a form feed between two pages\n"
    "  --help         print this help\n"
    "  --version      print the version\n"
    "\n"
    "A PDF is written unless --png or --text is given without -o.\n"
    "\n"
    "Exit status: 0 done, 1 the stream held something that was skipped\n"
    "(named on standard error with its byte offset; the rest is rendered),\n"
    "2 bad usage or a file that cannot be read or written.\n";

constexpr int kMinDpi = 10;
constexpr int kMaxDpi = 600;

[[noreturn]] void FailUsage(PreviewRun& run, const std::string& message) {
  Fail(run.failure, "usage", message + " (ljpreview --help shows the usage)");
}

// The value of option `name` at arguments[i + 1].
const std::string& OptionValue(PreviewRun& run,
                               const std::vector<std::string>& arguments,
                               std::size_t& i) {
  if (i + 1 >= arguments.size()) {
    FailUsage(run, arguments[i] + " needs a value");
  }
  return arguments[++i];
}

int DpiValue(PreviewRun& run, const std::string& text) {
  int dpi = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), dpi);
  if (error != std::errc() || end != text.data() + text.size() ||
      dpi < kMinDpi || dpi > kMaxDpi) {
    FailUsage(run, "--dpi takes a number from 10 to 600, not " + text);
  }
  return dpi;
}

// Reads one option; false when arguments[i] is no option.
bool ReadOption(PreviewRun& run, const std::vector<std::string>& arguments,
                std::size_t& i, bool& pdf_asked) {
  PreviewOptions& options = run.options;
  const std::string& a = arguments[i];
  if (a == "--help" || a == "-h") {
    options.mode = PreviewMode::kHelp;
  } else if (a == "--version") {
    options.mode = PreviewMode::kVersion;
  } else if (a == "-o") {
    options.pdf_path = OptionValue(run, arguments, i);
    pdf_asked = true;
  } else if (a == "--png") {
    options.png_dir = OptionValue(run, arguments, i);
  } else if (a == "--dpi") {
    options.dpi = DpiValue(run, OptionValue(run, arguments, i));
  } else if (a == "--paper") {
    const std::string& name = OptionValue(run, arguments, i);
    options.paper = FindPaper(name);
    if (options.paper == nullptr) {
      FailUsage(run, "--paper is letter or a4, not " + name);
    }
    options.paper_chosen = true;
  } else if (a == "--text") {
    options.text = true;
  } else if (a.size() >= 2 && a[0] == '-') {
    FailUsage(run, "unknown option " + a);
  } else {
    return false;
  }
  return true;
}

void CheckOutputs(PreviewRun& run, bool pdf_asked) {
  PreviewOptions& options = run.options;
  if (options.png_dir.empty() && !options.text && !pdf_asked) {
    options.pdf_path = options.stream_path == "-" ? "preview.pdf"
                                                  : options.stream_path + ".pdf";
  }
  if (options.pdf_path.empty() && pdf_asked) FailUsage(run, "-o needs a name");
  if (options.pdf_path == "-" && options.text) {
    FailUsage(run, "-o - and --text both want the standard output");
  }
}

// Takes the paper the system is set up for, letter when it names none; a
// name this printer has no geometry for is told, and letter used.
void UseSystemPaper(PreviewRun& run) {
  SystemPaper system = FindSystemPaper();
  if (system.name.empty()) return;
  std::string name = system.name;
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const Paper* paper = FindPaper(name);
  if (paper != nullptr) {
    run.options.paper = paper;
    return;
  }
  std::string line = "ljpreview: " + system.source + ": paper " +
                     system.name + " is not letter or a4: letter is used\n";
  common::WriteAll(2, line.data(), line.size());
}

void OpenStream(PreviewRun& run) {
  StreamInput& input = run.input;
  const std::string& path = run.options.stream_path;
  if (path == "-") {
    // A stream is never typed: waiting for one at the terminal would look
    // like a hang.
    if (isatty(0)) {
      FailUsage(run, "no STREAM, and the standard input is a terminal");
    }
    input.fd = 0;
    input.name = "standard input";
  } else {
    input.name = path;
    input.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (input.fd < 0) Fail(run.failure, path, common::ErrorText(errno));
  }
  struct stat st;
  if (fstat(input.fd, &st) != 0) Fail(run.failure, input.name, common::ErrorText(errno));
  if (S_ISDIR(st.st_mode)) Fail(run.failure, input.name, "is a directory");
  bool regular = S_ISREG(st.st_mode) != 0;
  input.identity = common::FileId{regular, static_cast<std::uint64_t>(st.st_dev),
                                  static_cast<std::uint64_t>(st.st_ino), regular};
}

// Reads the next piece of the stream; 0 at its end.
std::size_t ReadStream(PreviewRun& run) {
  StreamInput& input = run.input;
  for (;;) {
    ssize_t n = read(input.fd, input.buffer, sizeof input.buffer);
    if (n >= 0) {
      input.bytes_read += static_cast<std::uint64_t>(n);
      return static_cast<std::size_t>(n);
    }
    if (errno != EINTR) Fail(run.failure, input.name, common::ErrorText(errno));
  }
}

void WriteText(PreviewRun& run) {
  int err = common::WriteAll(1, run.text_out.data(), run.text_out.size());
  if (err != 0) Fail(run.failure, "standard output", common::ErrorText(err));
  run.text_out.clear();
}

// Hands a finished page to every output, then empties it.
void FinishPage(PreviewRun& run) {
  if (run.options.text) {
    if (run.page.number > 1) run.text_out.push_back('\f');
    AppendPageText(run.page, run.roman8, run.grid, run.text_out);
    WriteText(run);
  }
  if (run.renders_graphics) RenderPage(run.renderer, run.page, run.failure);
  ClearPage(run.page);
}

void RenderStream(PreviewRun& run) {
  StartPrinter(run.printer, *run.options.paper);
  for (;;) {
    std::size_t count = ReadStream(run);
    if (count == 0) break;
    std::string_view bytes(run.input.buffer, count);
    while (ParseUntilPage(run.printer, bytes, run.page)) FinishPage(run);
  }
  if (run.input.bytes_read == 0) {
    Fail(run.failure, run.input.name, "is empty: there is no printer stream");
  }
  if (FinishStream(run.printer, run.page)) FinishPage(run);
}

void Warn(const PreviewRun& run, const std::string& message) {
  std::string line = "ljpreview: " + run.input.name + ": " + message + "\n";
  common::WriteAll(2, line.data(), line.size());
}

// Tells what the stream held beyond the pages; returns the exit code.
int ReportStream(PreviewRun& run) {
  const PrinterState& printer = run.printer;
  if (printer.ended_inside_page) {
    Warn(run, "the stream ends inside a page (no form feed after it); the "
              "page is shown as the printer prints it at the end of the job");
  }
  if (printer.pages == 0) {
    Warn(run, "nothing is printed on any page: no output written");
  }
  if (printer.skipped.count == 0) return kExitDone;
  Warn(run, std::to_string(printer.skipped.count) +
                " sequences or bytes outside what the printer renders here "
                "were skipped; the first at offset " +
                std::to_string(printer.skipped.first_offset) + ": " +
                printer.skipped.first_what);
  return kExitSkipped;
}

}  // namespace

void ParseCommandLine(PreviewRun& run,
                      const std::vector<std::string>& arguments) {
  bool pdf_asked = false;
  bool have_stream = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (ReadOption(run, arguments, i, pdf_asked)) {
      if (run.options.mode != PreviewMode::kRender) return;
      continue;
    }
    if (have_stream) FailUsage(run, "more than one STREAM");
    run.options.stream_path = arguments[i];
    have_stream = true;
  }
  CheckOutputs(run, pdf_asked);
}

int RunLjpreview(PreviewRun& run, const std::vector<std::string>& arguments) {
  ParseCommandLine(run, arguments);
  if (run.options.mode == PreviewMode::kHelp) {
    common::WriteAll(1, kHelp, sizeof kHelp - 1);
    return kExitDone;
  }
  if (run.options.mode == PreviewMode::kVersion) {
    common::WriteAll(1, kVersion, sizeof kVersion - 1);
    return kExitDone;
  }
  if (!run.options.paper_chosen) UseSystemPaper(run);
  if (!LoadRoman8(run.roman8)) {
    Fail(run.failure, "iconv", "has no HP-ROMAN8 character set");
  }
  OpenStream(run);
  run.renders_graphics =
      !run.options.pdf_path.empty() || !run.options.png_dir.empty();
  if (run.renders_graphics) {
    RenderOptions render;
    render.font_file = LJPREVIEW_FONT_FILE;
    render.pdf_path = run.options.pdf_path;
    render.png_dir = run.options.png_dir;
    render.dpi = run.options.dpi;
    render.title = run.input.name;
    render.input = run.input.identity;
    OpenRenderer(run.renderer, render, *run.options.paper, run.roman8,
                 run.failure);
  }
  RenderStream(run);
  if (run.renders_graphics) CloseRenderer(run.renderer, run.failure);
  return ReportStream(run);
}

}  // namespace ljpreview
