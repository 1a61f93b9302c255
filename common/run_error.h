// The run-time error report and the error numbers.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/program_exit.h"

namespace common {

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

// Writes "Runtime error NNN at SSSS:OOOO." to standard output and ends the
// program with `number` as its exit code. After ReportFailuresInWords the
// report is "PROGRAM: what happened" on standard error instead.
[[noreturn]] void RunTimeError(int number, Site site);

// As RunTimeError, for a failed operation on the file `name`; `err` is the
// errno that caused it (or kNotRegularFile), 0 when there is none (a short
// read or write). The report in words names the file and says what
// happened.
[[noreturn]] void FileError(int number, Site site, std::string_view name,
                            int err);

// Makes every later failure report a line in words on standard error,
// prefixed with `program`: the form of the command-line modes. Called once,
// before anything can fail.
void ReportFailuresInWords(const char* program);

// What an error number means, in words, for a failure without an errno.
const char* ErrorWords(int number);

// Formats the report line (with its CR LF) into `out`, which holds at least
// 40 bytes; returns its length. Separate so that the format can be tested.
int FormatErrorReport(int number, Site site, char* out);

}  // namespace common
