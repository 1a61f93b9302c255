/*
 * Tests dbfind from the command line inwards, at two depths. The parsing tests stop after
 * ParseCommandLine and compare the options or the usage failure. The others build small databases
 * from the fruit records in temporary files, run the program on them through RunProgram, and
 * compare exit code, standard output and standard error separately. Some of those databases are
 * cut short, given older file times or damaged at random first, to show which of the exit codes 0,
 * 1 and 2 each state leads to.
 */
#include "dbfind/program.h"

#include <gtest/gtest.h>
#include <random>

#include "tests/support/caught_failure.h"
#include "tests/support/dbfind_support.h"

namespace dbfind {

namespace {

// Parses only: no database is opened, so the names in the tests need not exist. With fd -1 any
// output would stay in memory instead of reaching the test's own standard output.
FindRun ParsedRun(const std::vector<std::string>& arguments) {
  FindRun run;
  run.out.fd = -1;
  ParseCommandLine(run, arguments);
  return run;
}

TEST(ProgramTest, CommandLinesAreRead) {
  FindRun r = ParsedRun({"dbfind", "FRUIT", "apple", "pear"});
  EXPECT_EQ(r.options.mode, Mode::kLookUp);
  EXPECT_EQ(r.options.base, "FRUIT");
  EXPECT_EQ(r.options.words, (std::vector<std::string>{"apple", "pear"}));
  EXPECT_FALSE(r.options.hex);

  r = ParsedRun({"dbfind", "-x", "--dump", "db/FRUIT"});
  EXPECT_EQ(r.options.mode, Mode::kDump);
  EXPECT_TRUE(r.options.hex);
  EXPECT_EQ(r.options.base, "db/FRUIT");

  r = ParsedRun({"dbfind", "--check", "FRUIT"});
  EXPECT_EQ(r.options.mode, Mode::kCheck);

  // Options may follow the operands; "--" ends them wherever it stands,
  // and is no operand itself.
  r = ParsedRun({"dbfind", "FRUIT", "-x", "apple"});
  EXPECT_EQ(r.options.words, std::vector<std::string>{"apple"});
  EXPECT_TRUE(r.options.hex);
  // Only the first "--" ends the options. The "-x" after it is a WORD, so hex stays false, and the
  // second "--" is a WORD too.
  r = ParsedRun({"dbfind", "FRUIT", "--", "-x", "--"});
  EXPECT_EQ(r.options.base, "FRUIT");
  EXPECT_EQ(r.options.words, (std::vector<std::string>{"-x", "--"}));
  EXPECT_FALSE(r.options.hex);
  // NAME itself may begin with "-" once the options have ended, and an empty argument still counts
  // as a WORD.
  r = ParsedRun({"dbfind", "--", "-NAME", "-", ""});
  EXPECT_EQ(r.options.base, "-NAME");
  EXPECT_EQ(r.options.words, (std::vector<std::string>{"-", ""}));

  // NAME may name one of the files: the base name is taken, and the case
  // of the extension given.
  struct NameCase {
    // The table fixes the edges of the rule: an extension in mixed case is not recognised, one
    // that would leave no file name (".idx", "db/.DBS") is kept as the name, and only the last is
    // removed, so "A.DBS.DBS" gives "A.DBS". The case comes from the extension alone: "FRUIT.dbl"
    // is kLower.
    const char* name;
    const char* base;
    ExtensionCase extensions;
  } names[] = {
      {"FRUIT.DBS", "FRUIT", ExtensionCase::kUpper},
      {"db/FRUIT.IDX", "db/FRUIT", ExtensionCase::kUpper},
      {"FRUIT.DBL", "FRUIT", ExtensionCase::kUpper},
      {"fruit.dbs", "fruit", ExtensionCase::kLower},
      {"db/fruit.idx", "db/fruit", ExtensionCase::kLower},
      {"FRUIT.dbl", "FRUIT", ExtensionCase::kLower},
      {"FRUIT", "FRUIT", ExtensionCase::kAsFound},
      {"FRUIT.Dbs", "FRUIT.Dbs", ExtensionCase::kAsFound},
      {"db/.DBS", "db/.DBS", ExtensionCase::kAsFound},
      {".idx", ".idx", ExtensionCase::kAsFound},
      {"A.DBS.DBS", "A.DBS", ExtensionCase::kUpper},
      {"FRUIT.DB", "FRUIT.DB", ExtensionCase::kAsFound},
  };
  // --check serves for all the names because it needs no WORD.
  for (const NameCase& c : names) {
    FindRun run = ParsedRun({"dbfind", "--check", c.name});
    EXPECT_EQ(run.options.base, c.base) << c.name;
    EXPECT_EQ(run.options.extensions, c.extensions) << c.name;
  }

  // --bogus would be a usage error, but the reading stops at --help and does not get to it.
  EXPECT_EQ(ParsedRun({"dbfind", "--help", "--bogus"}).options.mode,
            Mode::kHelp);
  EXPECT_EQ(ParsedRun({"dbfind", "--version"}).options.mode, Mode::kVersion);
}

// Each case breaks one rule of the command line and expects its message, then the usage text, then
// the hint to --help.
TEST(ProgramTest, BadUsageEndsTheRunWithCode2) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"dbfind"}, "NAME is missing"},
      {{"dbfind", "-x"}, "NAME is missing"},
      {{"dbfind", "FRUIT"}, "no WORD to look up"},
      {{"dbfind", "-q", "FRUIT", "A"}, "unknown option -q"},
      {{"dbfind", "--dump", "FRUIT", "A"},
       "--dump and --check take NAME alone"},
      {{"dbfind", "--dump", "--check", "FRUIT"}, "--dump and --check go alone"},
      {{"dbfind", "-x", "--check", "FRUIT"}, "-x does not go with --check"},
  };
  // The message becomes part of a regular expression, so the brackets of the usage line are
  // escaped; the group repeated twice stands for its other two lines. The anchors at both ends
  // make sure that nothing else is printed.
  for (const Case& c : cases) {
    std::string errors;
    common::Failure failure =
        test_support::FailureOf([&] { ParsedRun(c.arguments); }, errors);
    EXPECT_EQ(failure.number, 2);
    EXPECT_TRUE(failure.reported);
    EXPECT_TRUE(test_support::Matches(
        errors, std::string("^dbfind: ") + c.message +
                    "\nUsage: dbfind \\[-x\\] NAME WORD...\n"
                    "(.*\n){2}Try 'dbfind --help'.\n$"));
  }
}

// Walks through every mode on a sound database and on a damaged one. The counts expected
// throughout, 5 records, 6 index entries and 142 bytes, are those of the fruit records.
TEST(ProgramTest, TheProgramAnswersWithExitCodesAndSeparateStreams) {
  test_support::TestDatabase sound =
      test_support::BuildTestDatabase(test_support::FruitRecords());
  test_support::TempDatabase t(sound);
  test_support::TestDatabase damaged = sound;
  // Cuts the data from 142 bytes to 100 and leaves the index as it was, so an entry for a record
  // beyond that point now leads past the end of the file.
  damaged.data.resize(100);
  test_support::TempDatabase bad(damaged);

  test_support::ProgramResult r = test_support::RunProgram({"--help"});
  EXPECT_EQ(r.code, 0);
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with"; this
  // form is used throughout these tests.
  EXPECT_EQ(r.out.rfind("Usage: dbfind [-x] NAME WORD...\n", 0), 0u);
  EXPECT_EQ(r.err, "");

  r = test_support::RunProgram({"--version"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "dbfind 1.0\n");

  r = test_support::RunProgram({t.base, "apple", "Fruits"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("\"APPLE\": KeyHash -2144976622, 1 record\n", 0), 0u);
  // The two line ends before "FRUITS" are the end of the first answer's last line and the blank
  // line that parts two answers.
  EXPECT_NE(r.out.find("\n\n\"FRUITS\": KeyHash -1912425129, 1 record\n"),
            std::string::npos);

  r = test_support::RunProgram(
      {t.base, "pear,peach"});  // two words in one argument
  // One word that is not found makes the code 1, though the other word's record is still printed.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("\"PEAR\": KeyHash -2147166457, 1 record\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("\"PEACH\": KeyHash -2143774289, not found\n"),
            std::string::npos);

  r = test_support::RunProgram({"-x", "--dump", t.base});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("5 records, 142 bytes, 6 index entries\n"),
            std::string::npos);

  r = test_support::RunProgram({"--check", t.base});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, t.base +
                       ": sound: 6 index entries, 5 records, 142 bytes "
                       "of data\n");

  r = test_support::RunProgram({"--check", bad.base});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find(bad.base + ": 3 problems\n"), std::string::npos)
      << r.out;

  // EMPTY's record lies at offset 134, past the 100 bytes left. The heading comes from the index
  // and was already gathered when reading the record failed; main writes it out before the
  // message, so both streams have something to show.
  r = test_support::RunProgram({bad.base, "EMPTY"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "\"EMPTY\": KeyHash -2135696568, 1 record\n");
  EXPECT_EQ(r.err,
            "dbfind: " + bad.base +
                ".DBS: offset 134: the offset is "
                "at or past the end of the file (size 100) (reached from " +
                bad.base + ".IDX offset 32; dbfind --check tells more)\n");

  // A NAME given with an extension opens the same database, and the check reports it by its base
  // name, without the extension.
  r = test_support::RunProgram({t.base + ".DBS", "apple"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.rfind("\"APPLE\": KeyHash -2144976622, 1 record\n", 0), 0u);
  r = test_support::RunProgram({"--check", t.base + ".IDX"});
  EXPECT_EQ(r.out, t.base +
                       ": sound: 6 index entries, 5 records, 142 bytes "
                       "of data\n");

  // A file that cannot be opened is trouble, code 2, unlike problems found within files that can
  // be read, which give 1 above.
  r = test_support::RunProgram({"--check", t.dir + "/NONE"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "dbfind: " + t.dir + "/NONE.IDX: No such file or directory\n");

  r = test_support::RunProgram(
      {"--check", t.dir});  // a directory is no database
  EXPECT_EQ(r.code, 2);

  r = test_support::RunProgram({"-x"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("dbfind: NAME is missing\n"), std::string::npos);
}

// An index older than its data file was left by an earlier compilation:
// every mode says so, and no answer through it ends with exit code 0.
TEST(ProgramTest, AnIndexOlderThanItsDataFileIsNeverTrustedSilently) {
  test_support::TempDatabase t(
      test_support::BuildTestDatabase(test_support::FruitRecords()));
  // Only the file times change, not the contents, so the answers below are still right and what
  // differs is the warning and the exit code.
  test_support::MakeOlder(t.base + ".IDX", 60);
  const std::string warning =
      "dbfind: " + t.base + ".IDX: modified before " + t.base +
      ".DBS: the index may be left from an earlier data file (compile the "
      "source again); what it finds may be wrong (dbfind --check tells "
      "more)\n";

  test_support::ProgramResult r = test_support::RunProgram({t.base, "apple"});
  // The word is found, so the lookup itself would end with 0; the counted warning raises it to 1.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, warning);
  EXPECT_EQ(r.out.rfind("\"APPLE\": KeyHash -2144976622, 1 record\n", 0), 0u);

  r = test_support::RunProgram({"--dump", t.base});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, warning);
  EXPECT_NE(r.out.find("5 records, 142 bytes, 6 index entries\n"),
            std::string::npos);

  r = test_support::RunProgram({"--check", t.base});
  EXPECT_EQ(r.code, 1);
  // The check keeps standard error empty, because here the age of the index is a finding and
  // belongs to the report.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, t.base + ".IDX: offset 0: modified before " + t.base +
                       ".DBS: the index may be left from an earlier data file "
                       "(compile the source again)\n" +
                       t.base + ": 1 problem\n");

  // An index written after the data file is trusted again.
  test_support::MakeOlder(t.base + ".DBS", 120);
  // The data file was moved back by 120 and the index by 60, so the index is the newer of the two
  // again and no warning is left to change the code.
  EXPECT_EQ(test_support::RunProgram({t.base, "apple"}).code, 0);
}

// Damaged copies end every mode with an answer or a message, never a
// signal; built with the sanitizers this also catches any stray read.
TEST(ProgramTest, DamagedFilesNeverCrashTheProgram) {
  // A fixed seed gives the same damage on every run of the test, so a failing round can be
  // repeated.
  std::mt19937 random(5);
  const test_support::TestDatabase sound =
      test_support::BuildTestDatabase(test_support::FruitRecords());
  for (int round = 0; round < 60; ++round) {
    // Each round starts from the sound database, so damage does not add up from one round to the
    // next.
    test_support::TestDatabase db = sound;
    // Damages one, two or three bytes in turn: round 4 gives 1 + 4 % 3 = 2. Each one falls in
    // either file, and the new value may happen to equal the old, so a round can leave the
    // database sound and end with code 0.
    for (int flips = 1 + round % 3; flips > 0; --flips) {
      std::string& file = random() % 2 ? db.data : db.index;
      file[random() % file.size()] = static_cast<char>(random());
    }
    // Every fifth round, 12 of the 60, also cuts the data file to a random length from 0 up to one
    // byte less than it had. A byte changed just before may be cut away with the rest.
    if (round % 5 == 0) db.data.resize(random() % db.data.size());
    test_support::TempDatabase t(db);
    const std::vector<std::string> runs[] = {
        {t.base, "APPLE", "FRUIT", "PEAR", "FRUITS", "LOGO", "EMPTY"},
        {"-x", "--dump", t.base},
        {"--check", t.base},
    };
    // The same damaged files go through all three modes, since each reads them in its own way and
    // may stop at a different place.
    for (const std::vector<std::string>& arguments : runs) {
      test_support::ProgramResult r = test_support::RunProgram(arguments);
      // Names the first argument and the round in any failure reported below, which is enough to
      // tell the mode and find the damage again.
      SCOPED_TRACE(arguments[0] + " round " + std::to_string(round));
      EXPECT_TRUE(r.code == 0 || r.code == 1 || r.code == 2) << r.code;
      // Exit code 2 comes with a message, 1 may come with warnings (an
      // entry that leads to no record), 0 with nothing.
      if (r.code == 2 || (r.code == 1 && !r.err.empty())) {
        // The message has to begin with the path of the damaged database, so a failure for some
        // other reason, such as bad usage, would not pass.
        EXPECT_EQ(r.err.rfind("dbfind: " + t.base, 0), 0u) << r.err;
      } else {
        EXPECT_EQ(r.err, "");
      }
    }
  }
}

}  // namespace

}  // namespace dbfind
