/*
 * Turns the arguments of a run into a CompileCommand in one pass: options set fields, and the
 * single other argument is split by SplitName into directory, base name and extension. Options may
 * follow NAME, so a missing NAME or an empty base name is reported only after the last argument.
 * The views stored in the command point into argv, which must outlive it.
 */
#include "dbcomp/command_line.h"

#include "common/arguments.h"
#include "dbcomp/file_names.h"

namespace dbcomp {

namespace {

constexpr std::string_view kProgram = "dbcomp";
constexpr std::string_view kUsage = "Usage: dbcomp [OPTIONS] NAME\n";

constexpr std::string_view kHelp =
    "Compiles the keyed text database NAME.DBL into the data file NAME.DBS\n"
    "and the index file NAME.IDX. NAME may be given as NAME.DBL and may have\n"
    "a directory part; the outputs and the icon files are beside the source.\n"
    "name.dbl compiles into name.dbs and name.idx; without an extension,\n"
    "NAME.DBL is read, else NAME.dbl. Icons are KEYWORD.ICN, else keyword.icn.\n"
    "The earlier NAME.DBS and NAME.IDX are replaced only when both new files\n"
    "are complete. Without arguments dbcomp asks for NAME in its dialogue.\n"
    "\n"
    "The first line end of the source decides how its lines end: a line feed\n"
    "alone makes it Linux text (LF); a carriage return makes it DOS text (CR\n"
    "or CR LF), in which a later line feed alone is part of the line, with a\n"
    "warning.\n"
    "\n"
    "  -v, --verbose  show the items, the sort trace and the index listing\n"
    "      --line-ends ENDS\n"
    "                 auto (the default), dos (CR or CR LF, no warning) or lf\n"
    "                 (a line feed alone ends a line too)\n"
    "      --lf       the same as --line-ends lf\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit codes: 0 compiled; 1 refused (base name longer than 8 characters,\n"
    "a record longer than 16000 bytes, an output that is the source) or key\n"
    "words left out of a full key table; 2 usage; 2, 3, 4, 5, 100, 101,\n"
    "150-162, 203 the error number of a failed operation (2 file not found,\n"
    "3 directory not found, 5 access denied, 101 disk full, 203 no memory);\n"
    "255 interrupted by Ctrl-C.\n";

constexpr std::string_view kVersion = "dbcomp 1.0\n";

// Splits NAME into its directory part, its base name and an extension
// ".DBL" or ".dbl".
void SplitName(std::string_view name, CompileCommand& command) {
  command.name = name;
  std::size_t slash = name.rfind('/');
  // Without a slash the directory is empty. For data/sub/FRUIT.DBL the slash is at 8, so base is
  // 9: directory data/sub/, rest FRUIT.DBL.
  std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  command.directory = name.substr(0, base);
  std::string_view rest = name.substr(base);
  for (std::string_view extension :
       {kUpperCaseExtensions.source, kLowerCaseExtensions.source}) {
    // The size is tested first because the unsigned subtraction would wrap for a name shorter than
    // the extension. The match is exact, so fruit.Dbl keeps its ending in the base name.
    if (rest.size() >= extension.size() &&
        rest.substr(rest.size() - extension.size()) == extension) {
      // Taken before rest is shortened. Only one extension goes: A.DBL.DBL leaves A.DBL.
      command.extension = rest.substr(rest.size() - extension.size());
      rest.remove_suffix(extension.size());
      break;
    }
  }
  command.base_name = rest;
}

}  // namespace

// Nothing is reset here: when NAME has no extension, command.extension keeps its old value.
// Callers therefore pass a fresh command.
void ParseCompileCommand(int argc, char** argv, CompileCommand& command) {
  common::ArgumentScan scan;
  common::StartArguments(scan, argc, argv);
  bool has_name = false;
  std::string_view arg;
  while (common::NextArgument(scan, arg)) {
    if (!common::IsOptionArgument(scan, arg)) {
      if (has_name)
        common::FailUsage(kProgram, "only one NAME can be compiled at a time",
                          kUsage);
      SplitName(arg, command);
      has_name = true;
    } else if (common::IsOption(arg, "-v", "--verbose")) {
      command.verbose = true;
    } else if (common::IsLineEndsOption(scan, arg, kProgram, kUsage,
                                        command.line_ends)) {
    } else {
      // Comes last since it takes whatever no test above matched. The branch before is empty
      // because IsLineEndsOption has already stored the value.
      common::AnswerOtherOption(arg, {kProgram, kUsage, kHelp, kVersion});
    }
  }
  if (!has_name) common::FailUsage(kProgram, "missing NAME", kUsage);
  // "" or "dir/" would compile the hidden file .DBL.
  if (command.base_name.empty()) {
    // NAME given as .DBL ends here too, since its extension is removed first.
    common::FailUsage(kProgram, "NAME has an empty base name", kUsage);
  }
}

}  // namespace dbcomp
