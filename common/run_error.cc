#include "common/run_error.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/console.h"

int FormatErrorReport(int number, Site site, char* out) {
  return std::snprintf(out, 40, "Runtime error %03d at %04X:%04X.\r\n",
                       number % 1000, site.segment, site.offset);
}

void RunTimeError(int number, Site site) {
  char report[40];
  int length = FormatErrorReport(number, site, report);
  // The program is ending; a failure to report cannot be reported.
  [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, report, length);
  ExitProgram(number);
}

void ExitProgram(int code) {
  RestoreTerminalModes();
  std::exit(code);
}
