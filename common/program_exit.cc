/*
 * Restores the terminals and removes temporary files before std::exit, which skips the destructors
 * of callers' local objects; failures are reported first.
 */
#include "common/program_exit.h"

#include <cstdlib>

#include "common/temporary_files.h"
#include "common/terminal_modes.h"

namespace common {

void ExitProgram(int code) {
  RestoreTerminalModes();
  RemoveTemporaryFiles();
  std::exit(code);
}

void EndWithFailure(const Failure& failure, const char* program) {
  ReportFailure(failure, program);
  ExitProgram(failure.number);
}

}  // namespace common
