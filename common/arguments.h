// Command-line arguments: options in their short and long forms, then the
// operands, in the usual Linux manner ("--" ends the options).
#pragma once

#include <cstddef>
#include <string_view>

#include "common/text_file.h"

namespace common {

// The arguments of a run and how far they have been read.
struct ArgumentScan {
  int count = 0;                        // argc
  const char* const* values = nullptr;  // argv
  int next = 1;                         // the next argument to read
  bool options_ended = false;
};

// Starts reading the arguments after the program name.
void StartArguments(ArgumentScan& scan, int argc, const char* const* argv);

// Takes the next argument into `arg`; false when none is left. The first
// "--" is passed over: it ends the options.
bool NextArgument(ArgumentScan& scan, std::string_view& arg);

// Whether `arg` is to be read as an option: it starts with "-", is not
// "-" alone, and no "--" came before it.
bool IsOptionArgument(const ArgumentScan& scan, std::string_view arg);

// Whether `arg` is the option `short_form` ("-v") or `long_form`
// ("--verbose"); either may be empty.
bool IsOption(std::string_view arg, std::string_view short_form,
              std::string_view long_form);

// Whether `arg` is the option that takes a value, as "-o VALUE", "-oVALUE",
// "--output VALUE" or "--output=VALUE"; its value goes into `value`, and
// `has_value` tells whether there was one. Either form may be empty.
bool IsOptionWithValue(ArgumentScan& scan, std::string_view arg,
                       std::string_view short_form, std::string_view long_form,
                       std::string_view& value, bool& has_value);

// Whether `arg` is --line-ends ENDS (auto, dos or lf) or --lf, the same as
// --line-ends lf; `ends` takes what it asks for. Any other ENDS ends the run
// with the usage of `program` and exit code 2.
bool IsLineEndsOption(ArgumentScan& scan, std::string_view arg,
                      std::string_view program, std::string_view usage,
                      LineEnds& ends);

// The texts a program answers the common options with.
struct ProgramTexts {
  std::string_view program;  // "dbcomp"
  std::string_view usage;    // the usage line, with its line feed
  std::string_view help;     // what follows it for --help
  std::string_view version;  // for --version, with its line feed
};

// Answers an option that no program option matched: -h or --help with the
// usage and help, -V or --version with the version (exit 0 both), any
// other with "unknown option" and the usage (exit 2).
[[noreturn]] void AnswerOtherOption(std::string_view arg,
                                    const ProgramTexts& texts);

// Exit code of a command line that cannot be used.
constexpr int kUsageExitCode = 2;

// Writes `first` and `second` to standard output and ends the run with
// exit code 0: the answer to --help and --version.
[[noreturn]] void ShowAndExit(std::string_view first, std::string_view second);

// Writes "PROGRAM: PROBLEM", the usage line and a pointer to --help on
// standard error and throws the reported failure of exit code 2.
[[noreturn]] void FailUsage(std::string_view program, std::string_view problem,
                            std::string_view usage);

// Writes "PROGRAM: SUBJECT: MESSAGE" on standard error and throws the
// reported failure of exit code `code`.
[[noreturn]] void FailCommand(std::string_view program,
                              std::string_view subject,
                              std::string_view message, int code);

// Writes the one warning of a command-line run reading `file` as DOS text
// when its line `line_number` held a line feed without a carriage return
// (nothing when `line_number` is 0).
void WarnOfLoneLineFeeds(std::string_view program, std::string_view file,
                         std::size_t line_number);

}  // namespace common
