#include "common/run_error.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/positioned_file.h"

namespace common {

namespace {

// The program name of the report in words; null for the dialogue's report
// line. Set once at the start of a run, like the terminal modes it is
// needed by every way out.
const char* g_program_in_words = nullptr;

// Writes "PROGRAM: NAME: WORDS" and a line feed to standard error, without
// "NAME: " when there is no name.
void WriteReportInWords(std::string_view name, const char* words) {
  char report[256];
  int length;
  if (name.empty()) {
    length = std::snprintf(report, sizeof report, "%s: %s\n",
                           g_program_in_words, words);
  } else {
    length = std::snprintf(report, sizeof report, "%s: %.*s: %s\n",
                           g_program_in_words, static_cast<int>(name.size()),
                           name.data(), words);
  }
  if (length > static_cast<int>(sizeof report) - 1) {
    length = sizeof report - 1;
    report[length - 1] = '\n';
  }
  // The program is ending; a failure to report cannot be reported.
  [[maybe_unused]] ssize_t written =
      write(STDERR_FILENO, report, static_cast<std::size_t>(length));
}

}  // namespace

int FormatErrorReport(int number, Site site, char* out) {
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

void RunTimeError(int number, Site site) {
  FileError(number, site, "", 0);
}

void FileError(int number, Site site, std::string_view name, int err) {
  if (g_program_in_words != nullptr) {
    WriteReportInWords(name, err != 0 ? ErrorText(err).c_str()
                                      : ErrorWords(number));
  } else {
    char report[40];
    int length = FormatErrorReport(number, site, report);
    // The program is ending; a failure to report cannot be reported.
    [[maybe_unused]] ssize_t written =
        write(STDOUT_FILENO, report, static_cast<std::size_t>(length));
  }
  ExitProgram(number);
}

void ReportFailuresInWords(const char* program) {
  g_program_in_words = program;
}

}  // namespace common
