/*
 * Turns a command line into one lookup, dump or check and into the exit code that tells how it
 * went. RunDbfind drives it: the arguments are parsed into the run's options, the character sets
 * are settled from them, and only then is the database opened and handed to the chosen mode. The
 * modes share the FindRun, whose output gathers text and counts warnings until the end of the run.
 * Bad usage and unreadable files leave by an exception, so the code returned here is 0 or 1.
 */
#include "dbfind/program.h"

#include "common/arguments.h"
#include "dbfind/check.h"
#include "dbfind/dump.h"
#include "dbfind/lookup.h"
#include "format/scanner.h"

namespace dbfind {

namespace {

constexpr std::string_view kProgram = "dbfind";
constexpr std::string_view kVersion = "dbfind 1.0\n";

// Kept apart from kHelp so that a usage error shows the synopsis alone, while --help prints this
// and then kHelp, whose leading line end makes the blank line between them.
constexpr std::string_view kUsage =
    "Usage: dbfind [-x] NAME WORD...\n"
    "       dbfind [-x] --dump NAME\n"
    "       dbfind --check NAME\n";

constexpr std::string_view kHelp =
    "\n"
    "Looks records up by key word in the database NAME.IDX and NAME.DBS\n"
    "that dbcomp compiled from NAME.DBL.\n"
    "\n"
    "  NAME WORD...       print the records each WORD leads to; a WORD is\n"
    "                     scanned as the words of a key line are (upper-\n"
    "                     cased, cut to 20 characters), and one holding\n"
    "                     separators (blank , / ;) stands for each of them\n"
    "      --dump NAME    print every record in file order with the KeyHash\n"
    "                     values of the index entries that lead to it\n"
    "      --check NAME   verify both files and report every problem\n"
    "  -x, --hex          also print the bytes of icon items in hex\n"
    "      --encoding ENC the character set of the database's text: utf-8,\n"
    "                     cp437, cp850, cp852, latin1, latin2, latin9,\n"
    "                     cp1252 or roman8 (default: the locale's when it is\n"
    "                     UTF-8, else none: every byte beyond ASCII is shown\n"
    "                     as \\xHH); the text is shown in the locale's set,\n"
    "                     WORDs are converted from it\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "  --                 end of the options (for a WORD that begins with -)\n"
    "\n"
    "NAME may also be given with .DBL, .DBS or .IDX, or the same in lower\n"
    "case for name.idx and name.dbs; without one, NAME.IDX is read, else\n"
    "name.idx. The options may stand before or after the operands.\n"
    "\n"
    "Exit codes: 0 done (every word found, a dump written, or both files\n"
    "sound), 1 a word not found, a check that failed, a warning that the\n"
    "index may not belong to the data file, or an index left waiting by a\n"
    "killed dbcomp run (run dbcomp NAME to finish it), 2 bad usage or a\n"
    "file that cannot be read.\n";

// Does not return, so callers may go on as if the condition they tested were false: after the null
// test of --encoding, for example, the set is known to be there.
[[noreturn]] void FailUsage(std::string_view message) {
  common::FailUsage(kProgram, message, kUsage);
}

// kLookUp doubles as "no mode chosen yet", since no option selects it. A second mode option is
// therefore refused even when it repeats the first, as in --dump --dump.
void SetMode(FindRun& run, Mode mode) {
  if (run.options.mode != Mode::kLookUp) {
    FailUsage("--dump and --check go alone");
  }
  run.options.mode = mode;
}

// Looks up the words of every argument in order. A word that is not found does not stop the run:
// it only turns the result into kExitNotFound, and the words after it are still answered.
int LookUpWords(FindRun& run) {
  bool all_found = true;
  std::uint64_t looked_up = 0;
  std::string converted;
  // One list for every argument: SplitWords clears what the last left.
  format::WordList words;
  for (const std::string& argument : run.options.words) {
    // Scanned as typed unless it is converted: no copy of each argument.
    std::string_view typed = argument;
    // `typed` may end up viewing `converted`, which is declared outside the loop so that the view
    // stays valid through the scan. The next conversion may overwrite it, so nothing may keep that
    // view beyond this argument.
    if (WordsNeedConversion(run.out.encoding)) {
      // A word that the database's set cannot hold in full is still looked up in its converted
      // form. The warning alone makes the run end with 1, even if a record is found.
      if (!WordInDatabaseSet(run.out.encoding, argument, converted)) {
        Warn(run.out, argument,
             std::string("holds characters that ") +
                 std::string(run.out.encoding.database->name) +
                 " lacks, looked up as ?");
      }
      typed = converted;
    }
    // One argument can give several words: "pear,peach" gives two, each with an answer of its own.
    // The list is numbered from 1, hence the bounds of the loop.
    int count = ScanQueryWords(typed, words);
    for (int i = 1; i <= count; ++i) {
      // The blank line goes before every word but the first, so the output does not end in one. It
      // depends on the words looked up so far, not on the argument, so words split from one
      // argument are parted too.
      if (looked_up > 0) Emit(run.out, "\n");
      // At the second word, once: the rest find their entries and records
      // in memory, and their output gathers up to the flush size.
      if (looked_up == 1) {
        MapDatabaseWhole(run.db);
        ReserveOutput(run.out);
      }
      ++looked_up;
      if (!LookUpWord(run.out, run.db, words.word(i).view(), run.options.hex)) {
        all_found = false;
      }
      FlushOutputIfLarge(run.out);
    }
  }
  return all_found ? kExitDone : kExitNotFound;
}

}  // namespace

// The first operand is NAME and the later ones are WORDs, wherever options stand between them.
// Rules about combinations wait until the loop has ended, because an option may still follow the
// operands it conflicts with.
void ParseCommandLine(FindRun& run, int argc, const char* const* argv) {
  Options& options = run.options;
  common::ArgumentScan scan;
  common::StartArguments(scan, argc, argv);
  // The words go straight from the arguments into their list, made once:
  // a thousand words copied through lists of their own were some fifty
  // pages of memory touched for the first time.
  options.words.clear();
  // argc also counts the program's name, so it is more than the words can number and the list does
  // not grow while it is filled.
  options.words.reserve(static_cast<std::size_t>(argc));
  std::string_view name;
  bool has_name = false;
  std::string_view arg;
  std::string_view value;
  bool has_value = false;
  while (common::NextArgument(scan, arg)) {
    if (!common::IsOptionArgument(scan, arg)) {
      if (has_name) {
        options.words.emplace_back(arg);
      } else {
        name = arg;
        has_name = true;
      }
    } else if (common::IsOption(arg, "-h", "--help")) {
      options.mode = Mode::kHelp;
      // Help and version stop the reading at once: later arguments are not looked at, words
      // gathered so far are dropped, and the checks below, such as the one for a missing NAME, do
      // not apply.
      options.words.clear();
      return;
    } else if (common::IsOption(arg, "-V", "--version")) {
      options.mode = Mode::kVersion;
      options.words.clear();
      return;
    } else if (common::IsOption(arg, "-x", "--hex")) {
      options.hex = true;
    } else if (common::IsOptionWithValue(scan, arg, "", "--encoding", value,
                                         has_value)) {
      // A missing value and an unknown name both become nullptr and share one message. When the
      // option is repeated, the last set given counts.
      options.encoding = has_value ? common::FindCharacterSet(value) : nullptr;
      if (options.encoding == nullptr) {
        FailUsage(
            "--encoding takes one of utf-8, cp437, cp850, cp852, "
            "latin1, latin2, latin9, cp1252, roman8");
      }
    } else if (common::IsOption(arg, "", "--dump")) {
      SetMode(run, Mode::kDump);
    } else if (common::IsOption(arg, "", "--check")) {
      SetMode(run, Mode::kCheck);
    } else {
      FailUsage(std::string("unknown option ").append(arg));
    }
  }
  if (!has_name) FailUsage("NAME is missing");
  // Sets two options at once: "fruit.dbs" gives the base "fruit" and, through the second argument,
  // kLower for the extensions to open.
  options.base = BaseNameOf(std::string(name), options.extensions);
  if (options.mode == Mode::kLookUp && options.words.empty()) {
    FailUsage("no WORD to look up");
  }
  if (options.mode != Mode::kLookUp && !options.words.empty()) {
    FailUsage("--dump and --check take NAME alone");
  }
  if (options.mode == Mode::kCheck && options.hex) {
    FailUsage("-x does not go with --check");
  }
}

void SetUpRunEncoding(FindRun& run) {
  Encoding& encoding = run.out.encoding;
  const Mode mode = run.options.mode;
  // Help and version pass this test as well, so they do not ask for the locale here either.
  if (run.options.encoding == nullptr && mode != Mode::kDump &&
      mode != Mode::kCheck) {
    // Without --encoding a lookup's sets only matter for its first text
    // beyond ASCII: the locale is read then, if ever, for it was most of
    // the start of a one-word lookup.
    DeferLocaleEncoding(encoding);
    return;
  }
  // Reached with --encoding, or by a dump or check. A set given by option wins over the locale;
  // without one, a locale other than UTF-8 is not taken for the database's, so `database` stays
  // nullptr and bytes beyond ASCII are shown as \xHH.
  const common::CharacterSet* locale = common::LocaleCharacterSet();
  const common::CharacterSet* database = run.options.encoding;
  if (database == nullptr && locale != nullptr && common::IsUtf8(*locale)) {
    database = locale;
  }
  if (!SetUpEncoding(encoding, database, locale)) throw MissingSetFailure();
}

// The pointers borrow from `arguments`, which outlives the call; the parser copies the words and
// the base name into strings of its own, so the options do not depend on the caller's list
// afterwards.
void ParseCommandLine(FindRun& run, const std::vector<std::string>& arguments) {
  std::vector<const char*> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  ParseCommandLine(run, static_cast<int>(argv.size()), argv.data());
}

// A failure thrown by any step skips the closing lines below; main then writes out what had
// gathered before it reports the failure.
int RunDbfind(FindRun& run, int argc, const char* const* argv) {
  ParseCommandLine(run, argc, argv);
  SetUpRunEncoding(run);
  int code = kExitDone;
  switch (run.options.mode) {
    case Mode::kHelp:
      Emit(run.out, kUsage);
      Emit(run.out, kHelp);
      break;
    case Mode::kVersion:
      Emit(run.out, kVersion);
      break;
    case Mode::kLookUp:
      OpenDatabase(run.out, run.options.base, run.db, run.options.extensions);
      WarnIfIndexOlder(run.out, run.db);
      // Stands before the first word is looked up, so a refused index yields no answers at all.
      RefuseUnevenIndex(run.db.index);
      code = LookUpWords(run);
      break;
    case Mode::kDump:
      OpenDatabase(run.out, run.options.base, run.db, run.options.extensions);
      WarnIfIndexOlder(run.out, run.db);
      DumpDatabase(run.out, run.db, run.options.hex);
      break;
    case Mode::kCheck:
      // No WarnIfIndexOlder here: the check lists an older index among its own problems, on
      // standard output, and a warning would tell it twice.
      OpenDatabase(run.out, run.options.base, run.db, run.options.extensions);
      code = CheckDatabase(run.out, run.db, run.options.base) == 0
                 ? kExitDone
                 : kExitNotFound;
      break;
  }
  // The encoding can be closed before the last write because the gathered text has already been
  // converted. The write has to come before the return: if it fails, FlushOutput throws, and the
  // run ends with code 2 instead of claiming success.
  CloseDatabase(run.db);
  CloseEncoding(run.out.encoding);
  FlushOutput(run.out);
  // An answer given with a warning is not one to rely on.
  if (code == kExitDone && run.out.warnings > 0) code = kExitNotFound;
  return code;
}

}  // namespace dbfind
