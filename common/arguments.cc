/*
 * Walks argv with a cursor kept in the caller's ArgumentScan and turns unusable command lines into
 * a message and an exit code. A caller runs StartArguments, loops on NextArgument, asks
 * IsOptionArgument about what it got, tries the option matchers and hands what is left to
 * AnswerOtherOption. A matcher whose option takes a separate value moves the same cursor, so the
 * loop does not see that value again. The failures throw ReportedFailure after writing their
 * message, while help and version end the process.
 */
#include "common/arguments.h"

#include "common/files.h"
#include "common/output_line.h"
#include "common/program_exit.h"
#include "common/run_error.h"

namespace common {

void StartArguments(ArgumentScan& scan, int argc, const char* const* argv) {
  scan.count = argc;
  scan.values = argv;
  scan.next = 1;
  scan.options_ended = false;
}

namespace {

// Takes the next argument as it is; false when none is left.
bool TakeArgument(ArgumentScan& scan, std::string_view& arg) {
  // "--" gets no special treatment here, so a value taken through this call may be "--" itself:
  // for "-o --" the value is "--" and the options go on.
  if (scan.next >= scan.count) return false;
  arg = scan.values[scan.next++];
  return true;
}

}  // namespace

bool NextArgument(ArgumentScan& scan, std::string_view& arg) {
  if (!TakeArgument(scan, arg)) return false;
  // Later "--" arguments are operands: NAME -- -v -- yields NAME, -v and --. A "--" in last place
  // yields nothing and returns false.
  if (arg == "--" && !scan.options_ended) {
    scan.options_ended = true;
    return TakeArgument(scan, arg);
  }
  return true;
}

bool IsOptionArgument(const ArgumentScan& scan, std::string_view arg) {
  return !scan.options_ended && arg.size() >= 2 && arg[0] == '-';
}

bool IsOption(std::string_view arg, std::string_view short_form,
              std::string_view long_form) {
  // The empty() tests keep an empty argument from matching a form that the caller left out.
  return (!short_form.empty() && arg == short_form) ||
         (!long_form.empty() && arg == long_form);
}

bool IsOptionWithValue(ArgumentScan& scan, std::string_view arg,
                       std::string_view short_form, std::string_view long_form,
                       std::string_view& value, bool& has_value) {
  std::string_view inline_value;
  // Everything after the short form is the value, so "-oout" gives "out" and "-o=x" gives "=x".
  if (!short_form.empty() && arg.substr(0, short_form.size()) == short_form &&
      arg.size() > short_form.size() && arg.substr(0, 2) != "--") {
    inline_value = arg.substr(short_form.size());
  } else if (!long_form.empty() && arg.size() > long_form.size() &&
             arg.substr(0, long_form.size()) == long_form &&
             arg[long_form.size()] == '=') {
    inline_value = arg.substr(long_form.size() + 1);
  } else if (!IsOption(arg, short_form, long_form)) {
    return false;
  } else {
    // The option has matched even if no argument follows, hence true with `has_value` false and
    // `value` untouched. Callers must look at both results.
    has_value = TakeArgument(scan, value);
    return true;
  }
  value = inline_value;
  has_value = true;
  return true;
}

bool IsLineEndsOption(ArgumentScan& scan, std::string_view arg,
                      std::string_view program, std::string_view usage,
                      LineEnds& ends) {
  if (IsOption(arg, "", "--lf")) {
    ends = LineEnds::kLf;
    return true;
  }
  std::string_view value;
  bool has_value = false;
  if (!IsOptionWithValue(scan, arg, "", "--line-ends", value, has_value)) {
    return false;
  }
  if (has_value && value == "auto") {
    ends = LineEnds::kAuto;
  } else if (has_value && value == "dos") {
    ends = LineEnds::kDos;
  } else if (has_value && value == "lf") {
    ends = LineEnds::kLf;
  } else {
    // A missing value lands here as well as an unknown one, since each test above asks for
    // `has_value` first.
    FailUsage(program, "--line-ends takes auto, dos or lf", usage);
  }
  return true;
}

void ShowAndExit(std::string_view first, std::string_view second) {
  WriteMessage(first, false);
  WriteMessage(second, false);
  // Nothing is open or created yet: the answer ends the run at once.
  ExitProgram(0);
}

void FailUsage(std::string_view program, std::string_view problem,
               std::string_view usage) {
  OutputLine line;
  PutText(line, program);
  PutText(line, ": ");
  PutText(line, problem);
  PutText(line, "\n");
  // `usage` brings its own line feed, so none is put between it and the pointer to --help.
  PutText(line, usage);
  PutText(line, "Try '");
  PutText(line, program);
  PutText(line, " --help'.\n");
  WriteMessage(line.view(), true);
  // Throwing, rather than exiting here, lets the callers' objects be destroyed on the way to the
  // handler.
  throw ReportedFailure(kUsageExitCode);
}

void AnswerOtherOption(std::string_view arg, const ProgramTexts& texts) {
  if (IsOption(arg, "-h", "--help")) ShowAndExit(texts.usage, texts.help);
  if (IsOption(arg, "-V", "--version")) ShowAndExit(texts.version, "");
  OutputLine problem;
  PutText(problem, "unknown option ");
  PutText(problem, arg);
  FailUsage(texts.program, problem.view(), texts.usage);
}

void FailCommand(std::string_view program, std::string_view subject,
                 std::string_view message, int code) {
  OutputLine line;
  PutText(line, program);
  PutText(line, ": ");
  PutText(line, subject);
  PutText(line, ": ");
  PutText(line, message);
  PutText(line, "\n");
  WriteMessage(line.view(), true);
  throw ReportedFailure(code);
}

void WarnOfLoneLineFeeds(std::string_view program, std::string_view file,
                         std::size_t line_number) {
  // 0 stands for "no such line", so callers can pass their result on without a test.
  if (line_number == 0) return;
  OutputLine line;
  PutText(line, program);
  PutText(line, ": warning: ");
  PutText(line, file);
  PutText(line, ": line ");
  PutNumber(line, static_cast<std::int64_t>(line_number));
  PutText(line,
          " holds a line feed without a carriage return, read as part of "
          "the line (for Linux line ends use --lf)\n");
  // A warning that cannot be written changes nothing of the run.
  WriteMessage(line.view(), true);
}

}  // namespace common
