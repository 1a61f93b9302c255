// Standard output of dbfind, gathered and written in large pieces, and
// the failure that ends a run.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/run_error.h"
#include "dbfind/encoding.h"

namespace dbfind {

// Text on its way to standard output. With fd -1 it is only kept (tests),
// and so are the warnings.
struct Output {
  std::string text;
  int fd = 1;
  std::uint64_t warnings = 0;  // given by Warn
  std::string kept_warnings;   // their lines, with fd -1
  Encoding encoding;           // of the text EmitQuoted writes
};

// Exit codes of dbfind.
constexpr int kExitDone = 0;      // done; every word found, or sound files
constexpr int kExitNotFound = 1;  // a word not found, a check failed, or
                                  // a warning was given
constexpr int kExitTrouble = 2;   // bad usage, or a file that cannot be read

// Appends `text`.
void Emit(Output& out, std::string_view text);

// The room PutNumber needs.
constexpr std::size_t kNumberRoom = 21;

// PutNumber for a value of two digits or more.
char* PutLongNumber(char* at, std::int64_t value);

// Writes `value` in decimal at `at`, which has kNumberRoom bytes of room
// (bytes after the number may be overwritten); returns the number's end.
inline char* PutNumber(char* at, std::int64_t value) {
  if (value >= 0 && value < 10) {  // most counts and fields of a record
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  return PutLongNumber(at, value);
}

// Writes `text` at `at`; returns the end.
inline char* PutText(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// Appends `value` in decimal.
void EmitNumber(Output& out, std::int64_t value);

// Appends database text `bytes` in double quotes, as AppendQuoted does in
// `out.encoding`: without a database set, printable ASCII as it is, a
// quote and a backslash escaped by a backslash, every other byte as \xHH.
// The first text beyond ASCII settles sets left pending; a set that iconv
// lacks ends the run.
void EmitQuoted(Output& out, std::string_view bytes);

// The failure of a run whose character set iconv lacks.
common::Failure MissingSetFailure();

// Makes room for what gathers between two writes, so that the text is not
// moved as it grows (each move touches new pages).
void ReserveOutput(Output& out);

// Writes out what has gathered once it is large; keeps memory bounded.
void FlushOutputIfLarge(Output& out);

// Writes out everything gathered.
void FlushOutput(Output& out);

// The line "dbfind: SUBJECT: MESSAGE", its line end included.
std::string FindMessageLine(std::string_view subject, std::string_view message);

// Writes out what has gathered, then "dbfind: SUBJECT: MESSAGE" to
// standard error, and counts the warning; the run goes on.
void Warn(Output& out, std::string_view subject, std::string_view message);

// The failure told as "dbfind: SUBJECT: MESSAGE" on standard error, with
// exit code 2; main writes out what has gathered before it.
common::Failure FindFailure(std::string_view subject, std::string_view message);

// Writes out what has gathered when the run has failed: a failure to write
// it cannot be told anywhere but in the failure's own message.
void FlushOutputAfterFailure(Output& out);

}  // namespace dbfind
