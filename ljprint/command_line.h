// The command line of ljprint: `ljprint [OPTIONS] [FILE]` prints FILE
// without the dialogue. Without arguments the dialogue runs instead.
#pragma once

#include <string_view>

#include "common/character_sets.h"
#include "common/text_file.h"
#include "ljprint/page_layout.h"

namespace ljprint {

// What the arguments ask for.
struct PrintCommand {
  common::LineEnds line_ends = common::LineEnds::kAuto;  // of the text
  // --encoding and --symbol-set (an 8-bit set); nullptr when not given.
  const common::CharacterSet* encoding = nullptr;
  const common::CharacterSet* symbol_set = nullptr;
  std::string_view file;             // empty for standard input
  std::string_view output = "LPT1";  // the printer; "-" standard output
  bool output_to_standard_output = false;
  // The page options as the dot lines they stand for, in the order they
  // are obeyed before the text's first line: .TT (--title), .PN
  // (--first-page), .LM (--margin), .NP (--no-page-numbers).
  InputLine page_lines[4];
  int page_line_count = 0;
  bool dot_commands_on = true;  // false: --no-dot-commands
  bool quiet = false;           // no warnings
};

// Reads the arguments into `command`. --help and --version are answered
// here (exit 0) and never open the output; an unknown option, a missing
// OUTPUT, an unknown character set, a page option's value that is no
// number or a second FILE end the run with the usage on standard error and
// exit code 2.
void ParsePrintCommand(int argc, char** argv, PrintCommand& command);

// The warnings of a run on standard error, one for each kind of line that
// `losses` counted in the text `file`: lines cut at the right edge of the
// page, dot lines dropped as no command, lines holding tabs.
void WarnOfTextLosses(std::string_view file, const TextLosses& losses);

}  // namespace ljprint
