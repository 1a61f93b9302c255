#include "ljprint/command_line.h"

#include "common/arguments.h"
#include "common/output_line.h"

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
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "\n"
    "Exit codes: 0 printed; 1 refused (the output is the text itself, a name\n"
    "too long); 2 usage; 2, 3, 4, 5, 101, 150-162 the error number of a\n"
    "failed operation (2 file not found, 5 access denied, 152 printer not\n"
    "ready, 159 out of paper, 160 write fault); 255 interrupted by Ctrl-C.\n";

constexpr std::string_view kVersion = "ljprint 1.0\n";

constexpr std::string_view kSymbolSetNames =
    "cp437, cp850, cp852, latin1, latin2, latin9, cp1252, roman8";

// The character set named by the value of `option`, or the end of the run
// with the names it takes. A symbol set is one of the 8-bit sets.
const common::CharacterSet* CharacterSetValue(std::string_view option,
                                      std::string_view value, bool has_value,
                                      bool symbol_set) {
  const common::CharacterSet* set =
      has_value ? common::FindCharacterSet(value) : nullptr;
  if (set != nullptr && !(symbol_set && common::IsUtf8(*set))) return set;
  common::OutputLine problem;
  common::PutText(problem, option);
  common::PutText(problem,
                  symbol_set ? " takes one of " : " takes one of utf-8, ");
  common::PutText(problem, kSymbolSetNames);
  if (has_value) {
    common::PutText(problem, ", not ");
    common::PutText(problem, value.substr(0, 80));
  }
  common::FailUsage(kProgram, problem.view(), kUsage);
}

}  // namespace

void ParsePrintCommand(int argc, char** argv, PrintCommand& command) {
  common::ArgumentScan scan;
  common::StartArguments(scan, argc, argv);
  bool has_file = false;
  std::string_view arg;
  std::string_view value;
  while (common::NextArgument(scan, arg)) {
    bool has_value = false;
    if (!common::IsOptionArgument(scan, arg)) {
      if (has_file) {
        common::FailUsage(kProgram, "only one FILE can be printed at a time", kUsage);
      }
      command.file = arg == "-" ? std::string_view() : arg;
      has_file = true;
    } else if (common::IsOptionWithValue(scan, arg, "-o", "--output", command.output,
                                         has_value)) {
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
    } else {
      common::AnswerOtherOption(arg, {kProgram, kUsage, kHelp, kVersion});
    }
  }
  command.output_to_standard_output = command.output == "-";
}

}  // namespace ljprint
