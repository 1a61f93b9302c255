/*
 * Builds Failure values and turns them into the text a run ends with. Each maker sets only the
 * fields its kind needs, and the reporting side relies on the defaults of the rest: an empty name
 * drops out of the line, and `reported` suppresses it. Without a program name the report shows the
 * number and site; with one, the name and words.
 */
#include "common/run_error.h"

#include <unistd.h>

#include <cstdio>

#include "common/positioned_file.h"

namespace common {

Failure RunTimeFailure(int number, Site site) {
  Failure failure;
  failure.site = site;
  failure.number = number;
  failure.words = ErrorWords(number);
  return failure;
}

Failure FileFailure(int number, Site site, std::string_view name, int err) {
  Failure failure;
  failure.site = site;
  failure.number = number;
  failure.name = name;
  // A nonzero `err` decides the words, being more exact than the number; kShortRead with `err` 0
  // falls back to "File shorter than its size".
  failure.words = err != 0 ? ErrorText(err) : ErrorWords(number);
  return failure;
}

Failure MessageFailure(std::string_view subject, std::string_view words,
                       int code) {
  Failure failure;
  failure.number = code;
  failure.name = subject;
  failure.words = words;
  return failure;
}

Failure ReportedFailure(int code) {
  Failure failure;
  failure.number = code;
  failure.reported = true;
  return failure;
}

int FormatErrorReport(int number, Site site, char* out) {
  // The remainder keeps a number from 0 up to three digits, so 1203 prints as 203. Number 2 at
  // site 0010:0001 gives "Runtime error 002 at 0010:0001.", 33 characters with CR LF, which fits
  // the 40 bytes with its terminator.
  return std::snprintf(out, 40, "Runtime error %03d at %04X:%04X.\r\n",
                       number % 1000, site.segment, site.offset);
}

const char* ErrorWords(int number) {
  switch (number) {
    case kFileNotFound:
      return "No such file or directory";
    case kPathNotFound:
      return "No such directory";
    case kNoFileHandle:
      return "Too many open files";
    case kAccessDenied:
      return "Permission denied";
    case kShortRead:
      return "File shorter than its size";
    case kShortWrite:
      return "No space left on device";
    case kWriteProtected:
      return "Read-only file system";
    case kDriveNotReady:
      return "Device not ready";
    case kOutOfPaper:
      return "Printer out of paper";
    case kWriteFault:
      return "Write fault";
    case kReadFault:
      return "Read fault";
    case kHeapOverflow:
      return "Out of memory";
    default:
      return "General failure";
  }
}

std::string FailureMessage(const Failure& failure, const char* program) {
  std::string line = program;
  line += ": ";
  if (!failure.name.empty()) line.append(failure.name).append(": ");
  line.append(failure.words).push_back('\n');
  return line;
}

void ReportFailure(const Failure& failure, const char* program) {
  if (failure.reported) return;
  // Null must be dealt with before FailureMessage, which builds a std::string from `program`.
  if (program == nullptr) {
    char report[40];
    int length = FormatErrorReport(failure.number, failure.site, report);
    [[maybe_unused]] ssize_t written =
        write(STDOUT_FILENO, report, static_cast<std::size_t>(length));
    return;
  }
  std::string line = FailureMessage(failure, program);
  WriteAll(STDERR_FILENO, line.data(), line.size());
}

}  // namespace common
