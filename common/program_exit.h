// The ways a program ends: on every one of them (a normal end, a failure
// caught in main, Ctrl-C, a signal) the terminals get their modes back and
// the temporary files are removed. The one module that ends a program;
// the signal handlers of signals.h end it by the same steps.
#pragma once

#include "common/run_error.h"

namespace common {

// Exit code after Ctrl-Break.
constexpr int kBreakExitCode = 255;

// Restores the terminal, removes the registered temporary files and ends
// the program with `code`.
[[noreturn]] void ExitProgram(int code);

// Reports `failure` (see ReportFailure; `program` null for the dialogue)
// and ends the program with its number: the catch of each program's main.
[[noreturn]] void EndWithFailure(const Failure& failure, const char* program);

}  // namespace common
