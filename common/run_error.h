// The run-time error report, error numbers and the ways a program ends.
#pragma once

#include <cstdint>

// Location of a failing operation, reported as SSSS:OOOO in hexadecimal.
// Each call site that can fail passes its own constant, so a report points
// at the same place in every run and every build.
struct Site {
  std::uint16_t segment;
  std::uint16_t offset;
};

// Error numbers that ordinary use can meet.
enum ErrorNumber : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kNoFileHandle = 4,
  kAccessDenied = 5,
  kShortRead = 100,
  kShortWrite = 101,
  kWriteProtected = 150,
  kDriveNotReady = 152,
  kOutOfPaper = 159,
  kWriteFault = 160,
  kReadFault = 161,
  kGeneralFailure = 162,
  kHeapOverflow = 203,
};

// Exit code after Ctrl-Break.
constexpr int kBreakExitCode = 255;

// Writes "Runtime error NNN at SSSS:OOOO." to standard output and ends the
// program with `number` as its exit code.
[[noreturn]] void RunTimeError(int number, Site site);

// Restores the terminal and ends the program with `code`.
[[noreturn]] void ExitProgram(int code);

// Formats the report line (with its CR LF) into `out`, which holds at least
// 40 bytes; returns its length. Separate so that the format can be tested.
int FormatErrorReport(int number, Site site, char* out);
