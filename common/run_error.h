// The one way a run fails: a Failure thrown where the operation fails and
// caught only in each program's main, which reports it and ends the run
// (see program_exit.h). Also the error numbers and the report's format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// What ends a run early. The dialogue reports it as "Runtime error NNN at
// SSSS:OOOO."; a command line as "PROGRAM: NAME: WORDS". A failure whose
// message the program has already shown (a refusal, a usage error, the
// break's "^C") is `reported`: only the exit remains.
struct Failure {
  Site site{};            // the failing call site
  int number = 0;         // the error number; also the exit code
  std::string name;       // the file it concerns; empty when none
  std::string words;      // what happened, for the command line
  bool reported = false;  // the message is out already
};

// A failed operation that concerns no file.
Failure RunTimeFailure(int number, Site site);

// A failed operation on the file `name`; `err` is the errno that caused
// it (or kNotRegularFile), 0 when there is none (a short read or write),
// and gives the words.
Failure FileFailure(int number, Site site, std::string_view name, int err);

// A failure of the command-line programs told as "PROGRAM: SUBJECT:
// WORDS", ending the run with exit code `code`.
Failure MessageFailure(std::string_view subject, std::string_view words,
                       int code);

// The end of a run whose message has been shown; the exit code `code`.
Failure ReportedFailure(int code);

// What an error number means, in words, for a failure without an errno.
const char* ErrorWords(int number);

// Formats the report line (with its CR LF) into `out`, which holds at least
// 40 bytes; returns its length. Separate so that the format can be tested.
int FormatErrorReport(int number, Site site, char* out);

// The command line's message of `failure`: "PROGRAM: NAME: WORDS" and a
// line feed, without "NAME: " when there is no name.
std::string FailureMessage(const Failure& failure, const char* program);

// Writes the report of `failure` unless it is `reported`: the report line
// on standard output when `program` is null (the dialogue), else its
// FailureMessage on standard error. A failure to write it cannot be
// reported.
void ReportFailure(const Failure& failure, const char* program);

}  // namespace common
