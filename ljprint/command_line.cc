/*
 * Turns argv into a PrintCommand in one pass, and words the warnings about lines counted in the
 * text. Each page option is first written as a dot line into its own fixed slot of page_lines;
 * after the last argument the used slots are packed to the front, so the dot lines come out in
 * slot order whatever the order of the options. Unusable values end the run through FailUsage,
 * which does not return, and the value helpers depend on that. The command's file and output are
 * views into argv, so argv must outlive the command.
 */
#include "ljprint/command_line.h"

#include "common/arguments.h"
#include "common/files.h"
#include "common/output_line.h"
#include "common/text_number.h"

namespace ljprint {

namespace {

constexpr std::string_view kProgram = "ljprint";
constexpr std::string_view kUsage = "Usage: ljprint [OPTIONS] [FILE]\n";

constexpr std::string_view kHelp =
    "Prints FILE (standard input when FILE is - or absent) on a PCL laser\n"
    "printer in condensed type, with page headers, a left margin and the dot\n"
    "commands .FF, .PN n, .NP, .TT s and .LM n. Without arguments ljprint\n"
    "asks for the file name in its dialogue.\n"
    "\n"
    "The first line end of the text decides how its lines end: a line feed\n"
    "alone makes it Linux text (LF); a carriage return makes it DOS text (CR\n"
    "or CR LF), in which a later line feed alone is part of the line, with a\n"
    "warning.\n"
    "\n"
    "  -o, --output OUTPUT  where the printer stream goes: LPT1 (the default,\n"
    "                       a file, device or FIFO of that name) or - for\n"
    "                       standard output, as in: ljprint -o - notes.txt |\n"
    "                       lp -o raw\n"
    "      --line-ends ENDS auto (the default), dos (CR or CR LF, no warning)\n"
    "                       or lf (a line feed alone ends a line too)\n"
    "      --lf             the same as --line-ends lf\n"
    "      --encoding ENC   the text's character set: utf-8, cp437, cp850,\n"
    "                       cp852, latin1, latin2, latin9, cp1252 or roman8\n"
    "                       (default: the locale's when it is UTF-8, else\n"
    "                       the bytes are sent as they are)\n"
    "      --symbol-set SET the printer's symbol set a UTF-8 text is printed\n"
    "                       in: any of the 8-bit sets (default roman8)\n"
    "\n"
    "The page options act as the dot line named, before the text's first\n"
    "line, in this order:\n"
    "      --title TEXT     .TT TEXT: the title in the page header\n"
    "      --first-page N   .PN N: the number of the first page\n"
    "      --margin N       .LM N: the left margin, 0 to 255 blanks\n"
    "      --no-page-numbers  .NP: no title and page number in the header\n"
    "      --no-dot-commands  print lines that begin with . as text\n"
    "      --quiet          no warnings (lines cut at the right edge, dot\n"
    "                       lines dropped, tabs, line ends, characters)\n"
    "\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "\n"
    "Exit codes: 0 printed; 1 refused (the output is the text itself, a name\n"
    "too long); 2 usage; 2, 3, 4, 5, 101, 150-162 the error number of a\n"
    "failed operation (2 file not found, 5 access denied, 152 printer not\n"
    "ready, 159 out of paper, 160 write fault); 255 interrupted by Ctrl-C.\n";

constexpr std::string_view kVersion = "ljprint 1.0\n";

// Follows either " takes one of " or " takes one of utf-8, " in the message of CharacterSetValue,
// so utf-8 is not listed here. The help text spells out the same names and has to change along
// with it.
constexpr std::string_view kSymbolSetNames =
    "cp437, cp850, cp852, latin1, latin2, latin9, cp1252, roman8";

// The character set named by the value of `option`, or the end of the run
// with the names it takes. A symbol set is one of the 8-bit sets.
const common::CharacterSet* CharacterSetValue(std::string_view option,
                                              std::string_view value,
                                              bool has_value, bool symbol_set) {
  // A missing value is treated like an unknown name, so both reach the message below.
  const common::CharacterSet* set =
      has_value ? common::FindCharacterSet(value) : nullptr;
  // UTF-8 is a valid encoding but not a symbol set: "--encoding utf-8" returns here, while
  // "--symbol-set utf-8" goes on to the message and ends the run.
  if (set != nullptr && !(symbol_set && common::IsUtf8(*set))) return set;
  common::OutputLine problem;
  common::PutText(problem, option);
  common::PutText(problem,
                  symbol_set ? " takes one of " : " takes one of utf-8, ");
  common::PutText(problem, kSymbolSetNames);
  // Without a value there is nothing to quote, and the message stops after the names. At most 80
  // bytes of a value are quoted, which bounds the message however long the argument is.
  if (has_value) {
    common::PutText(problem, ", not ");
    common::PutText(problem, value.substr(0, 80));
  }
  common::FailUsage(kProgram, problem.view(), kUsage);
}

// Adds the dot line `command` `argument` to the page lines at `place`.
void SetPageLine(PrintCommand& command, int place, std::string_view dot,
                 std::string_view argument) {
  // The slot is overwritten, not added to, so the last of several --title options wins. `dot`
  // brings its own blank: ".LM " and "4" make ".LM 4", the form the line has in a text.
  InputLine& line = command.page_lines[place];
  common::AssignText(line, dot);
  common::AppendText(line, argument);
}

// The number value of a page option, as its dot command reads it; a value
// that is no number ends the run.
std::string_view NumberValue(std::string_view option, std::string_view value,
                             bool has_value) {
  // The value is returned as it was typed, not as a number, because it becomes the argument of a
  // dot line.
  if (has_value && common::TextToNumber(value)) return value;
  common::OutputLine problem;
  common::PutText(problem, option);
  common::PutText(problem, " takes a number");
  if (has_value) {
    common::PutText(problem, ", not ");
    common::PutText(problem, value.substr(0, 80));
  }
  common::FailUsage(kProgram, problem.view(), kUsage);
}

// Where each page option's dot line stands among the page lines.
enum PagePlace { kTitlePlace, kFirstPagePlace, kMarginPlace, kNoNumbersPlace };

// Takes the page lines that were given, in their order.
void PackPageLines(PrintCommand& command, const bool (&given)[4]) {
  // With only --title and --margin given, slot 0 stays where it is, slot 2 moves to 1 and the
  // count is 2. `count` never passes `place`, so no line is overwritten before it has been read.
  // Slots from the count on may still hold old text, so page_line_count alone tells which lines
  // are valid.
  int count = 0;
  for (int place = 0; place < 4; ++place) {
    if (given[place]) command.page_lines[count++] = command.page_lines[place];
  }
  command.page_line_count = count;
}

// Writes one warning: "ljprint: warning: FILE: COUNT lines WHAT (the first
// line FIRST)" and `rest`; nothing when no line was counted.
void WarnOfLines(std::string_view file, const LineTally& tally,
                 std::string_view what, std::string_view rest) {
  if (tally.count == 0) return;
  common::OutputLine line;
  common::PutText(line, "ljprint: warning: ");
  common::PutText(line, file);
  common::PutText(line, ": ");
  common::PutNumber(line, tally.count);
  common::PutText(line, tally.count == 1 ? " line " : " lines ");
  common::PutText(line, what);
  common::PutText(line, tally.count == 1 ? " (line " : " (the first line ");
  common::PutNumber(line, tally.first_line);
  common::PutText(line, ")");
  common::PutText(line, rest);
  common::PutText(line, "\n");
  // A warning that cannot be written changes nothing of the run.
  common::WriteMessage(line.view(), true);
}

}  // namespace

void ParsePrintCommand(int argc, char** argv, PrintCommand& command) {
  common::ArgumentScan scan;
  common::StartArguments(scan, argc, argv);
  bool has_file = false;
  bool page_given[4] = {false, false, false, false};
  std::string_view arg;
  std::string_view value;
  while (common::NextArgument(scan, arg)) {
    bool has_value = false;
    // The scan is asked as well as the argument, because a "--" before it turns what follows into
    // files: in "-- -o" the "-o" is the FILE.
    if (!common::IsOptionArgument(scan, arg)) {
      if (has_file) {
        common::FailUsage(kProgram, "only one FILE can be printed at a time",
                          kUsage);
      }
      // "-" is stored as the empty name, the same as no FILE at all. has_file is set all the same,
      // so "- notes.txt" is refused as two files.
      command.file = arg == "-" ? std::string_view() : arg;
      has_file = true;
    } else if (common::IsOptionWithValue(scan, arg, "-o", "--output",
                                         command.output, has_value)) {
      // The value goes straight into command.output, replacing the default LPT1. An empty name is
      // refused like a missing one, so "--output=" ends the run too.
      if (!has_value || command.output.empty()) {
        common::FailUsage(kProgram, "-o needs the name of the OUTPUT", kUsage);
      }
    } else if (common::IsLineEndsOption(scan, arg, kProgram, kUsage,
                                        command.line_ends)) {
    } else if (common::IsOptionWithValue(scan, arg, "", "--encoding", value,
                                         has_value)) {
      command.encoding =
          CharacterSetValue("--encoding", value, has_value, false);
    } else if (common::IsOptionWithValue(scan, arg, "", "--symbol-set", value,
                                         has_value)) {
      command.symbol_set =
          CharacterSetValue("--symbol-set", value, has_value, true);
    } else if (common::IsOptionWithValue(scan, arg, "", "--title", value,
                                         has_value)) {
      // Only a missing TEXT is refused; an empty one passes and leaves the line ".TT " in the
      // slot.
      if (!has_value)
        common::FailUsage(kProgram, "--title needs a TEXT", kUsage);
      SetPageLine(command, kTitlePlace, ".TT ", value);
      page_given[kTitlePlace] = true;
    } else if (common::IsOptionWithValue(scan, arg, "", "--first-page", value,
                                         has_value)) {
      // NumberValue is evaluated before SetPageLine runs, so a value that is no number ends the
      // run with the slot untouched.
      SetPageLine(command, kFirstPagePlace, ".PN ",
                  NumberValue("--first-page", value, has_value));
      page_given[kFirstPagePlace] = true;
    } else if (common::IsOptionWithValue(scan, arg, "", "--margin", value,
                                         has_value)) {
      SetPageLine(command, kMarginPlace, ".LM ",
                  NumberValue("--margin", value, has_value));
      page_given[kMarginPlace] = true;
    } else if (common::IsOption(arg, "", "--no-page-numbers")) {
      SetPageLine(command, kNoNumbersPlace, ".NP", "");
      page_given[kNoNumbersPlace] = true;
    } else if (common::IsOption(arg, "", "--no-dot-commands")) {
      command.dot_commands_on = false;
    } else if (common::IsOption(arg, "", "--quiet")) {
      command.quiet = true;
    } else {
      // This has to stay the last branch: it takes whatever no test above recognised, which covers
      // --help and --version as well as unknown options.
      common::AnswerOtherOption(arg, {kProgram, kUsage, kHelp, kVersion});
    }
  }
  // Packing waits for the end of the loop because the slots are addressed by fixed place until
  // then. "--margin 4 --title X" thus gives ".TT X" first and ".LM 4" second.
  PackPageLines(command, page_given);
  // Derived after the loop, so that with several -o options only the last one decides.
  command.output_to_standard_output = command.output == "-";
}

void WarnOfTextLosses(std::string_view file, const TextLosses& losses) {
  // Built in a buffer of its own because the text contains a number; the buffer must live until
  // the first WarnOfLines call has copied its view into the warning.
  common::OutputLine width;
  common::PutText(width, ", which holds ");
  common::PutNumber(width, kPageColumns);
  common::PutText(width, " characters with the margin (129 on A4)");
  // The three tallies are independent, and one that counted nothing writes nothing. PrintCommand's
  // `quiet` is not consulted here, so a caller that wants silence must not call this function.
  WarnOfLines(file, losses.cut, "cut at the right edge of the page",
              width.view());
  WarnOfLines(file, losses.dropped,
              "beginning with \".\" dropped as no dot command",
              "; --no-dot-commands prints them as text");
  WarnOfLines(file, losses.tabbed, "holding tabs",
              "; the printer sets tabs every 8 columns from the edge of the "
              "page, not from the margin");
}

}  // namespace ljprint
