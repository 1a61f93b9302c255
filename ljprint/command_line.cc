#include "ljprint/command_line.h"

#include "common/arguments.h"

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
    "Texts are read with DOS line ends (CR or CR LF); a line feed alone is\n"
    "part of the line. For a file with Linux line ends (LF) use --lf.\n"
    "\n"
    "  -o, --output OUTPUT  where the printer stream goes: LPT1 (the default,\n"
    "                       a file, device or FIFO of that name) or - for\n"
    "                       standard output, as in: ljprint -o - notes.txt |\n"
    "                       lp -o raw\n"
    "      --lf             a line feed alone ends a line too (Linux text)\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "\n"
    "Exit codes: 0 printed; 1 refused (the output is the text itself, a name\n"
    "too long); 2 usage; 2, 3, 4, 5, 101, 150-162 the error number of a\n"
    "failed operation (2 file not found, 5 access denied, 152 printer not\n"
    "ready, 159 out of paper, 160 write fault); 255 interrupted by Ctrl-C.\n";

constexpr std::string_view kVersion = "ljprint 1.0\n";

}  // namespace

void ParsePrintCommand(int argc, char** argv, PrintCommand& command) {
  common::ArgumentScan scan;
  common::StartArguments(scan, argc, argv);
  bool has_file = false;
  std::string_view arg;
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
    } else if (common::IsOption(arg, "", "--lf")) {
      command.lf_ends_line = true;
    } else {
      common::AnswerOtherOption(arg, {kProgram, kUsage, kHelp, kVersion});
    }
  }
  command.output_to_standard_output = command.output == "-";
}

}  // namespace ljprint
