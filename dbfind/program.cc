#include "dbfind/program.h"

#include "dbfind/check.h"
#include "dbfind/dump.h"
#include "dbfind/lookup.h"
#include "format/scanner.h"

namespace dbfind {

namespace {

constexpr const char kVersion[] = "dbfind 1.0\n";

constexpr const char kHelp[] =
    "usage: dbfind [-x] NAME WORD...\n"
    "       dbfind [-x] --dump NAME\n"
    "       dbfind --check NAME\n"
    "\n"
    "Looks records up by key word in the database NAME.IDX and NAME.DBS\n"
    "that dbcomp compiled from NAME.DBL.\n"
    "\n"
    "  NAME WORD...   print the records each WORD leads to; a WORD is\n"
    "                 scanned as the words of a key line are (upper-cased,\n"
    "                 cut to 20 characters), and one holding separators\n"
    "                 (blank , / ;) stands for each of its words\n"
    "  --dump NAME    print every record in file order with the KeyHash\n"
    "                 values of the index entries that lead to it\n"
    "  --check NAME   verify both files and report every problem\n"
    "  -x             also print the bytes of icon items in hex\n"
    "  --             end of options (for a WORD that begins with -)\n"
    "  --help         print this help\n"
    "  --version      print the version\n"
    "\n"
    "NAME may also be given with .DBL, .DBS or .IDX.\n"
    "\n"
    "Exit status: 0 done (every word found, a dump written, or both files\n"
    "sound), 1 a word not found, a check that failed, or a warning that the\n"
    "index may not belong to the data file, 2 bad usage or a file that\n"
    "cannot be read.\n";

[[noreturn]] void FailUsage(FindRun& run, const std::string& message) {
  Fail(run.out, "usage", message + " (dbfind --help shows the usage)");
}

void SetMode(FindRun& run, Mode mode) {
  if (run.options.mode != Mode::kLookUp) {
    FailUsage(run, "--dump and --check go alone");
  }
  run.options.mode = mode;
}

int LookUpWords(FindRun& run) {
  bool all_found = true;
  bool first = true;
  for (const std::string& argument : run.options.words) {
    format::WordList words;
    int count = ScanQueryWords(argument, words);
    for (int i = 1; i <= count; ++i) {
      if (!first) Emit(run.out, "\n");
      first = false;
      if (!LookUpWord(run.out, run.db, words.word(i).view(), run.options.hex)) {
        all_found = false;
      }
      FlushOutputIfLarge(run.out);
    }
  }
  return all_found ? kExitDone : kExitNotFound;
}

}  // namespace

void ParseCommandLine(FindRun& run, const std::vector<std::string>& arguments) {
  Options& options = run.options;
  std::size_t i = 1;
  for (; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a.size() < 2 || a[0] != '-') break;
    if (a == "--help" || a == "-h") {
      options.mode = Mode::kHelp;
      return;
    }
    if (a == "--version") {
      options.mode = Mode::kVersion;
      return;
    }
    if (a == "-x" || a == "--hex") {
      options.hex = true;
    } else if (a == "--dump") {
      SetMode(run, Mode::kDump);
    } else if (a == "--check") {
      SetMode(run, Mode::kCheck);
    } else {
      FailUsage(run, "unknown option " + a);
    }
  }
  if (i == arguments.size()) FailUsage(run, "NAME is missing");
  options.base = BaseNameOf(arguments[i++]);
  options.words.assign(arguments.begin() + static_cast<long>(i),
                       arguments.end());
  if (options.mode == Mode::kLookUp && options.words.empty()) {
    FailUsage(run, "no WORD to look up");
  }
  if (options.mode != Mode::kLookUp && !options.words.empty()) {
    FailUsage(run, "--dump and --check take NAME alone");
  }
  if (options.mode == Mode::kCheck && options.hex) {
    FailUsage(run, "-x does not go with --check");
  }
}

int RunDbfind(FindRun& run, const std::vector<std::string>& arguments) {
  ParseCommandLine(run, arguments);
  int code = kExitDone;
  switch (run.options.mode) {
    case Mode::kHelp:
      Emit(run.out, kHelp);
      break;
    case Mode::kVersion:
      Emit(run.out, kVersion);
      break;
    case Mode::kLookUp:
      OpenDatabase(run.out, run.options.base, run.db);
      WarnIfIndexOlder(run.out, run.db);
      RefuseUnevenIndex(run.out, run.db.index);
      code = LookUpWords(run);
      break;
    case Mode::kDump:
      OpenDatabase(run.out, run.options.base, run.db);
      WarnIfIndexOlder(run.out, run.db);
      DumpDatabase(run.out, run.db, run.options.hex);
      break;
    case Mode::kCheck:
      OpenDatabase(run.out, run.options.base, run.db);
      code = CheckDatabase(run.out, run.db, run.options.base) == 0
                 ? kExitDone
                 : kExitNotFound;
      break;
  }
  CloseDatabase(run.db);
  FlushOutput(run.out);
  // An answer given with a warning is not one to rely on.
  if (code == kExitDone && run.out.warnings > 0) code = kExitNotFound;
  return code;
}

}  // namespace dbfind
