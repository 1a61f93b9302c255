// The command line of dbcomp: `dbcomp [OPTIONS] NAME` compiles NAME.DBL
// without the dialogue. Without arguments the dialogue runs instead.
#pragma once

#include <string_view>

#include "common/text_file.h"

namespace dbcomp {

// What the arguments ask for.
struct CompileCommand {
  bool verbose = false;  // show what the dialogue shows, LF line ends
  common::LineEnds line_ends = common::LineEnds::kAuto;  // of the source
  std::string_view name;                                 // NAME as given
  std::string_view directory;  // of NAME, with its '/'; empty for none
  std::string_view base_name;  // NAME without directory and extension
  std::string_view extension;  // ".DBL" or ".dbl" as given; empty for none
};

// Reads the arguments into `command`. --help and --version are answered
// here (exit 0); an unknown option or a missing or second NAME ends the
// run with the usage on standard error and exit code 2.
void ParseCompileCommand(int argc, char** argv, CompileCommand& command);

}  // namespace dbcomp
