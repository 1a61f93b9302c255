/*
 * Turns a command line into one preview run. The options are settled first, then the paper, which
 * both the printer and the renderer take, then the symbol sets and the stream. The stream is read
 * in pieces, and each finished page goes to the text and graphics outputs and is emptied before
 * parsing goes on. A PreviewRun holds the state the steps share. Bad usage and file failures leave
 * by an exception or a call that does not return, while the exit code of a completed run comes
 * from the printer's counts.
 */
#include "ljpreview/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "common/arguments.h"
#include "common/positioned_file.h"
#include "ljpreview/system_paper.h"

#ifndef LJPREVIEW_FONT_FILE
// Used unless the build defines another path.
#define LJPREVIEW_FONT_FILE \
  "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
#endif

namespace ljpreview {

namespace {

constexpr std::string_view kProgram = "ljpreview";
constexpr std::string_view kVersion = "ljpreview 1.0\n";
constexpr std::string_view kUsage = "Usage: ljpreview [OPTIONS] [STREAM]\n";

// Printed straight after kUsage, hence the blank line at its start. It repeats the resolution
// limits, the defaults and the exit codes as plain text, so a change to those values has to be
// made here too.
constexpr std::string_view kHelp =
    "\n"
    "Renders a printer stream that ljprint wrote (the file LPT1, or the\n"
    "standard input when STREAM is - or absent) into the pages a PCL laser\n"
    "printer prints from it.\n"
    "\n"
    "  -o, --output FILE  write the pages as PDF to FILE (- for the standard\n"
    "                     output); the default is STREAM.pdf, or\n"
    "                     preview.pdf from the standard input\n"
    "      --png DIR      write every page as DIR/page-0001.png, ...; the\n"
    "                     page-NNNN.png of an earlier, longer job are removed\n"
    "      --dpi N        resolution of the PNG images, 10 to 600 (default\n"
    "                     150)\n"
    "      --paper NAME   letter or a4 (default: PAPERSIZE, PAPERCONF or\n"
    "                     /etc/papersize, else letter)\n"
    "      --text         write the pages as plain text (UTF-8) to the\n"
    "                     standard output, a form feed between two pages\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "A PDF is written unless --png or --text is given without -o.\n"
    "\n"
    "Exit codes: 0 done, 1 the stream held something that was skipped\n"
    "(named on standard error with its byte offset; the rest is rendered)\n"
    "or printed no page (nothing is written), 2 bad usage or a file that\n"
    "cannot be read or written.\n";

// Both limits are themselves accepted. The message in DpiValue spells them out again.
constexpr int kMinDpi = 10;
constexpr int kMaxDpi = 600;

[[noreturn]] void FailUsage(std::string_view message) {
  common::FailUsage(kProgram, message, kUsage);
}

// Whether `arg` is the option that takes a value; its value goes into
// `value`, and a missing one ends the run.
bool IsOptionWithValue(common::ArgumentScan& scan, std::string_view arg,
                       std::string_view short_form, std::string_view long_form,
                       std::string& value) {
  std::string_view text;
  bool has_value = false;
  if (!common::IsOptionWithValue(scan, arg, short_form, long_form, text,
                                 has_value)) {
    return false;
  }
  // Reached just when the option matched but nothing followed it, so a caller that gets true can
  // rely on `value` being set.
  if (!has_value) FailUsage(std::string(arg) + " needs a value");
  value = text;
  return true;
}

// The whole text has to be a number: "300x" parses as 300 but stops before the x and is refused.
// Empty text and a number too large for an int come back as an error from from_chars, and a
// leading plus sign is not accepted either.
int DpiValue(const std::string& text) {
  int dpi = 0;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), dpi);
  if (error != std::errc() || end != text.data() + text.size() ||
      dpi < kMinDpi || dpi > kMaxDpi) {
    FailUsage("--dpi takes a number from 10 to 600, not " + text);
  }
  return dpi;
}

// Reads the option `arg`; an unknown one ends the run.
void ReadOption(PreviewRun& run, common::ArgumentScan& scan,
                std::string_view arg, bool& pdf_asked) {
  // The tests run in order and the first match wins. `value` changes only in the branch that
  // matches, and an option given twice keeps its last value.
  PreviewOptions& options = run.options;
  std::string value;
  if (common::IsOption(arg, "-h", "--help")) {
    options.mode = PreviewMode::kHelp;
  } else if (common::IsOption(arg, "-V", "--version")) {
    options.mode = PreviewMode::kVersion;
  } else if (IsOptionWithValue(scan, arg, "-o", "--output", value)) {
    options.pdf_path = value;
    // Kept apart from the path so that CheckOutputs can tell an empty name given with -o from no
    // -o at all.
    pdf_asked = true;
  } else if (IsOptionWithValue(scan, arg, "", "--png", value)) {
    options.png_dir = value;
  } else if (IsOptionWithValue(scan, arg, "", "--dpi", value)) {
    options.dpi = DpiValue(value);
  } else if (IsOptionWithValue(scan, arg, "", "--paper", value)) {
    options.paper = FindPaper(value);
    if (options.paper == nullptr) {
      FailUsage("--paper is letter or a4, not " + value);
    }
    // Stops RunLjpreview from replacing this choice with the system's paper.
    options.paper_chosen = true;
  } else if (common::IsOption(arg, "", "--text")) {
    options.text = true;
  } else {
    FailUsage(std::string("unknown option ").append(arg));
  }
}

// Needs the complete command line, because options may come in any order and the default name
// depends on the operand. "LPT1" alone gives "LPT1.pdf", standard input gives "preview.pdf", and
// "--text LPT1" leaves the PDF path empty, which means no PDF.
void CheckOutputs(PreviewRun& run, bool pdf_asked) {
  PreviewOptions& options = run.options;
  if (options.png_dir.empty() && !options.text && !pdf_asked) {
    options.pdf_path = options.stream_path == "-"
                           ? "preview.pdf"
                           : options.stream_path + ".pdf";
  }
  if (options.pdf_path.empty() && pdf_asked) FailUsage("-o needs a name");
  // PDF bytes and page text would otherwise be mixed in one stream.
  if (options.pdf_path == "-" && options.text) {
    FailUsage("-o - and --text both want the standard output");
  }
}

// Takes the paper the system is set up for, letter when it names none; a
// name this printer has no geometry for is told, and letter used.
void UseSystemPaper(PreviewRun& run) {
  SystemPaper system = FindSystemPaper();
  if (system.name.empty()) return;
  std::string name = system.name;
  // FindPaper compares exactly, so "A4" has to become "a4" first. Just ASCII letters are folded,
  // and the message below still shows the name as the system spells it.
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const Paper* paper = FindPaper(name);
  // When no paper matches, the options keep the letter default they started with.
  if (paper != nullptr) {
    run.options.paper = paper;
    return;
  }
  std::string line = "ljpreview: " + system.source + ": paper " + system.name +
                     " is not letter or a4: letter is used\n";
  common::WriteAll(2, line.data(), line.size());
}

void OpenStream(PreviewRun& run) {
  StreamInput& input = run.input;
  const std::string& path = run.options.stream_path;
  if (path == "-") {
    // A stream is never typed: waiting for one at the terminal would look
    // like a hang.
    if (isatty(0)) {
      FailUsage("no STREAM, and the standard input is a terminal");
    }
    input.fd = 0;
    input.name = "standard input";
  } else {
    input.name = path;
    input.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // errno is read here, before another call can change it.
    if (input.fd < 0) throw PreviewFailure(path, common::ErrorText(errno));
  }
  struct stat st;
  if (fstat(input.fd, &st) != 0)
    throw PreviewFailure(input.name, common::ErrorText(errno));
  // Opening a directory for reading succeeds, so it has to be caught here, before a renderer is
  // opened for it.
  if (S_ISDIR(st.st_mode)) throw PreviewFailure(input.name, "is a directory");
  bool regular = S_ISREG(st.st_mode) != 0;
  // Handed to the renderer as render.input, which lets an output that names the stream's own file
  // be recognised. Pipes and devices are marked as not regular.
  input.identity =
      common::FileId{regular, static_cast<std::uint64_t>(st.st_dev),
                     static_cast<std::uint64_t>(st.st_ino), regular};
}

// Reads the next piece of the stream; 0 at its end.
std::size_t ReadStream(PreviewRun& run) {
  // A short read is normal for a pipe and is returned as it is. An interrupted read is tried
  // again, so a return of 0 means the end and not a signal.
  StreamInput& input = run.input;
  for (;;) {
    ssize_t n = read(input.fd, input.buffer, sizeof input.buffer);
    if (n >= 0) {
      input.bytes_read += static_cast<std::uint64_t>(n);
      return static_cast<std::size_t>(n);
    }
    if (errno != EINTR)
      throw PreviewFailure(input.name, common::ErrorText(errno));
  }
}

// Writes one page's text at a time and then empties the string, which therefore does not grow with
// the length of the job.
void WriteText(PreviewRun& run) {
  int err = common::WriteAll(1, run.text_out.data(), run.text_out.size());
  if (err != 0) throw PreviewFailure("standard output", common::ErrorText(err));
  run.text_out.clear();
}

// Hands a finished page to every output, then empties it.
void FinishPage(PreviewRun& run) {
  if (run.options.text) {
    // The form feed goes before each page but the first, so three pages get two of them and the
    // last page has none after it.
    if (run.page.number > 1) run.text_out.push_back('\f');
    AppendPageText(run.page, run.symbol_sets, run.grid, run.text_out);
    WriteText(run);
  }
  if (run.renders_graphics)
    RenderPage(run.renderer, run.page, run.partial_files);
  // Must come after both outputs have used the page; without it the next page would print these
  // characters again.
  ClearPage(run.page);
}

void RenderStream(PreviewRun& run) {
  // Resets the printer for the chosen paper, so the paper has to be settled by now.
  StartPrinter(run.printer, *run.options.paper);
  for (;;) {
    std::size_t count = ReadStream(run);
    // A piece may complete several pages, or none. run.page is not cleared between reads, so a
    // page that spans two pieces keeps the characters already placed.
    if (count == 0) break;
    std::string_view bytes(run.input.buffer, count);
    while (ParseUntilPage(run.printer, bytes, run.page)) FinishPage(run);
  }
  // Tested after the loop, since a pipe's size is not known beforehand. A stream that has bytes
  // but prints nothing is a different case, told by ReportStream.
  if (run.input.bytes_read == 0) {
    throw PreviewFailure(run.input.name,
                         "is empty: there is no printer stream");
  }
  // A last page with no form feed after it is still held by the printer when the input ends.
  if (FinishStream(run.printer, run.page)) FinishPage(run);
}

// The line is built whole before it is written. A failed write to standard error is ignored and
// does not alter the exit code.
void Warn(const PreviewRun& run, const std::string& message) {
  std::string line = "ljpreview: " + run.input.name + ": " + message + "\n";
  common::WriteAll(2, line.data(), line.size());
}

// Tells what the stream held beyond the pages; returns the exit code.
int ReportStream(PreviewRun& run) {
  // Ending inside a page is told but does not change the exit code by itself. Having no page or
  // having skipped something each gives 1, and when both hold, both messages appear.
  const PrinterState& printer = run.printer;
  if (printer.ended_inside_page) {
    Warn(run,
         "the stream ends inside a page (no form feed after it); the "
         "page is shown as the printer prints it at the end of the job");
  }
  if (printer.pages == 0) {
    Warn(run, "nothing is printed on any page: no output written");
  }
  // A job of no page writes nothing: an earlier output under the name asked
  // for must not pass for its preview.
  if (printer.skipped.count == 0) {
    return printer.pages == 0 ? kExitNoPage : kExitDone;
  }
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
  // These pointers refer into `arguments`, whose first element is the program's name, so the
  // vector must stay unchanged during the scan.
  std::vector<const char*> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  common::ArgumentScan scan;
  common::StartArguments(scan, static_cast<int>(argv.size()), argv.data());
  bool pdf_asked = false;
  bool have_stream = false;
  std::string_view arg;
  while (common::NextArgument(scan, arg)) {
    if (common::IsOptionArgument(scan, arg)) {
      ReadOption(run, scan, arg, pdf_asked);
      // Help or version ends the scan at once: later arguments are not looked at, and the outputs
      // are not checked.
      if (run.options.mode != PreviewMode::kRender) return;
      continue;
    }
    if (have_stream) FailUsage("more than one STREAM");
    run.options.stream_path = arg;
    have_stream = true;
  }
  CheckOutputs(run, pdf_asked);
}

int RunLjpreview(PreviewRun& run, const std::vector<std::string>& arguments) {
  ParseCommandLine(run, arguments);
  if (run.options.mode == PreviewMode::kHelp) {
    std::string help = std::string(kUsage).append(kHelp);
    common::WriteAll(1, help.data(), help.size());
    return kExitDone;
  }
  if (run.options.mode == PreviewMode::kVersion) {
    common::WriteAll(1, kVersion.data(), kVersion.size());
    return kExitDone;
  }
  // Has to precede OpenRenderer and StartPrinter, which both take the paper's geometry.
  if (!run.options.paper_chosen) UseSystemPaper(run);
  std::string_view missing;
  if (!LoadSymbolSets(run.symbol_sets, missing)) {
    throw PreviewFailure("iconv",
                         "has no " + std::string(missing) + " character set");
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
    OpenRenderer(run.renderer, render, *run.options.paper, run.symbol_sets);
  }
  RenderStream(run);
  // Runs just when the whole stream was rendered. A failure thrown earlier skips it and leaves
  // run.partial_files for the caller to clean up.
  if (run.renders_graphics) CloseRenderer(run.renderer, run.partial_files);
  return ReportStream(run);
}

}  // namespace ljpreview
