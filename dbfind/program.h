// The main flow of dbfind: the command line, then one of the lookup, the
// dump and the check.
#pragma once

#include <string>
#include <vector>

#include "common/character_sets.h"
#include "dbfind/database.h"
#include "dbfind/output.h"

namespace dbfind {

enum class Mode { kLookUp, kDump, kCheck, kHelp, kVersion };

// What the command line asks for.
struct Options {
  Mode mode = Mode::kLookUp;
  bool hex = false;
  std::string base;  // NAME without its extension
  ExtensionCase extensions = ExtensionCase::kAsFound;  // of the given one
  std::vector<std::string> words;                      // WORD... of a lookup
  // --encoding, the database text's set; nullptr when not given.
  const common::CharacterSet* encoding = nullptr;
};

// The state of one run, owned by main.
struct FindRun {
  Output out;
  Options options;
  Database db;
};

// Reads the options and operands of argv[0, argc); bad usage ends the run
// (exit code 2). Options may stand before or after the operands; "--" ends
// them, so that a word may begin with "-".
void ParseCommandLine(FindRun& run, int argc, const char* const* argv);

// The same for arguments held as strings, the program's name first.
void ParseCommandLine(FindRun& run, const std::vector<std::string>& arguments);

// The sets of a run's text: the database's as --encoding gives it, else
// the locale's when that is UTF-8, else none; and the locale's. A set that
// iconv lacks ends the run. A lookup without --encoding finds them at its
// first text beyond ASCII (EmitQuoted).
void SetUpRunEncoding(FindRun& run);

// Does what the options ask and returns the exit code: 0 done (every word
// found, a dump written, or both files sound), 1 a word not found, a check
// that failed or a warning given, 2 (a thrown FindFailure) bad usage or a file
// that cannot be read.
int RunDbfind(FindRun& run, int argc, const char* const* argv);

}  // namespace dbfind
