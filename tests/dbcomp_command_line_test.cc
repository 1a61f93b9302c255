// dbcomp from the command line, end to end: the same files as the
// dialogue, --line-ends and the DOS rule's warning, the failure messages and
// exit codes, and the safe replacement of the earlier pair under failures,
// signals and a second run at once (checked with dbfind --check).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command_line_cases.h"
#include "tests/support/command_run.h"
#include "tests/support/directory_fixture.h"

namespace {

constexpr char kProgram[] = DBTOOLS_DBCOMP_PATH;
constexpr char kDbfind[] = DBTOOLS_DBFIND_PATH;
constexpr char kExamples[] = DBTOOLS_EXAMPLES_DIR;

// A source of `records` records of every kind but icons, each key line
// holding `keys_per_record` words, with the given line end.
std::string GeneratedSource(int records, int keys_per_record,
                            const std::string& end = "\r\n") {
  std::string text = "generated source" + end;
  for (int r = 0; r < records; ++r) {
    std::string n = std::to_string(r);
    text += ":K" + n;
    for (int k = 1; k < keys_per_record; ++k) {
      text += ",W" + n + "X" + std::to_string(k);
    }
    text += end;
    switch (r % 4) {
      case 0:
        text += "single line " + n + end;
        break;
      case 1:
        text += ">2 " + n + " param" + end + "text " + n + end + ".dot" + end +
                "more text" + end;
        break;
      case 2:
        text += ">1 0" + end + "word" + n + ", other/third" + end;
        break;
      default:
        text += ".header only" + end;
        break;
    }
  }
  return text + ".EOF" + end;
}

// A source of `records` text items of 40 lines of 200 characters, 8 KB
// each: a data file of many output blocks.
std::string LongTextSource(int records) {
  std::string text;
  for (int r = 0; r < records; ++r) {
    text += ":LONG" + std::to_string(r) + "\r\n>2 1\r\n";
    for (int l = 0; l < 40; ++l) {
      text += std::string(194, static_cast<char>('a' + (r + l) % 26)) +
              std::to_string(100000 + l) + "\r\n";
    }
  }
  return text;
}

class DbcompCommandLine : public test_support::DirectoryTest {
 protected:
  test_support::CommandRun Run(
      const std::vector<std::string>& args,
      const test_support::CommandOptions& options = {}) {
    return test_support::RunCommand(kProgram, args, dir_, options);
  }
  // dbfind's verdict on NAME in the test directory.
  int Check(const std::string& name) {
    return test_support::RunCommand(kDbfind, {"--check", name}, dir_).exit_code;
  }
  // The files of NAME: data, then index.
  std::pair<std::string, std::string> Pair(const std::string& name) {
    return {Get(name + ".DBS"), Get(name + ".IDX")};
  }
  // Compiles NAME in `dir` by the dialogue, answering both pauses;
  // returns the whole screen.
  std::string CompileByDialogue(const std::string& dir,
                                const std::string& name) {
    test_support::PtySession session;
    test_support::StartPty(session, kProgram, dir);
    EXPECT_TRUE(test_support::WaitForScreen(session, "filename : "));
    test_support::TypeKeys(session, name + "\r");
    EXPECT_TRUE(test_support::WaitForScreen(session, "swap = "));
    test_support::TypeKeys(session, "\r");
    EXPECT_TRUE(test_support::WaitForScreen(
        session, "\r\n", 5000, session.screen.rfind("swap = ") + 12));
    test_support::TypeKeys(session, "\r");
    EXPECT_EQ(test_support::FinishPty(session), 0);
    return session.screen;
  }
  // Runs the dialogue on NAME in the test directory, whose compile pass
  // fails; returns the exit code.
  int CompileAndFailByDialogue(const std::string& name) {
    test_support::PtySession session;
    test_support::StartPty(session, kProgram, dir_);
    EXPECT_TRUE(test_support::WaitForScreen(session, "filename : "));
    test_support::TypeKeys(session, name + "\r");
    return test_support::FinishPty(session);
  }
  // An earlier pair of NAME compiled from a small source, kept in
  // `earlier`.
  void CompileEarlierPair(std::pair<std::string, std::string>& earlier) {
    Put("T.DBL", ":FIRST\r\nkept\r\n:SECOND\r\n>2 0\r\nline\r\n");
    ASSERT_EQ(Run({"T"}).exit_code, 0);
    earlier = Pair("T");
    ASSERT_EQ(Check("T"), 0);
  }
  // The earlier pair is there as it was, sound, with nothing left over.
  void ExpectEarlierPair(const std::pair<std::string, std::string>& earlier) {
    EXPECT_EQ(Pair("T"), earlier);
    EXPECT_EQ(Check("T"), 0);
    EXPECT_FALSE(test_support::FileExists(Path("T.DBS.new")));
    EXPECT_FALSE(test_support::FileExists(Path("T.IDX.new")));
  }
};

TEST_F(DbcompCommandLine, SameFilesAndLinesAsTheDialogue) {
  struct Case {
    std::string what;
    std::string source;
    bool with_icon;
  } cases[] = {
      {"the bundled example",
       test_support::ReadFileBytes(std::string(kExamples) + "/FRUIT.DBL"),
       true},
      {"a generated source", GeneratedSource(400, 3), false},
      {"many keys", GeneratedSource(2000, 7), false},
      {"a data file of several output blocks", LongTextSource(200), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dialogue_dir = test_support::MakeTempDir();
    test_support::WriteFileBytes(dialogue_dir + "/FRUIT.DBL", c.source);
    Put("FRUIT.DBL", c.source);
    if (c.with_icon) {
      std::string icon =
          test_support::ReadFileBytes(std::string(kExamples) + "/LOGO.ICN");
      test_support::WriteFileBytes(dialogue_dir + "/LOGO.ICN", icon);
      Put("LOGO.ICN", icon);
    }
    std::string screen = CompileByDialogue(dialogue_dir, "FRUIT");

    test_support::CommandRun quiet = Run({"FRUIT"});
    EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(Get("FRUIT.DBS"),
              test_support::ReadFileBytes(dialogue_dir + "/FRUIT.DBS"));
    EXPECT_EQ(Get("FRUIT.IDX"),
              test_support::ReadFileBytes(dialogue_dir + "/FRUIT.IDX"));

    // The verbose lines are the screen's from the item lines on, with LF
    // line ends and without the echoes of the two Enters.
    test_support::CommandRun verbose = Run({"-v", "FRUIT"});
    EXPECT_EQ(verbose.exit_code, 0) << verbose.err;
    std::size_t items =
        screen.find("\r\n\r\n\r\n", screen.find("Index    filename")) + 6;
    std::size_t swap_end = screen.find("\r\n", screen.rfind("swap = ")) + 2;
    std::string expected =
        screen.substr(items, swap_end - items) +
        screen.substr(swap_end + 2, screen.size() - swap_end - 4);
    EXPECT_EQ(verbose.out, test_support::WithLineFeeds(expected));
    EXPECT_EQ(Get("FRUIT.DBS"),
              test_support::ReadFileBytes(dialogue_dir + "/FRUIT.DBS"));
    std::vector<std::string> files = {"FRUIT.DBL", "FRUIT.DBS", "FRUIT.IDX"};
    if (c.with_icon) files.push_back("LOGO.ICN");
    EXPECT_EQ(Files(), files);
    std::filesystem::remove_all(dialogue_dir);
    for (const std::string& f : Files()) std::filesystem::remove(Path(f));
  }
}

TEST_F(DbcompCommandLine, NameWithExtensionOrDirectory) {
  std::string example =
      test_support::ReadFileBytes(std::string(kExamples) + "/FRUIT.DBL");
  std::string icon =
      test_support::ReadFileBytes(std::string(kExamples) + "/LOGO.ICN");
  std::filesystem::create_directory(Path("db"));
  Put("db/FRUIT.DBL", example);
  Put("db/LOGO.ICN", icon);  // beside the source, not in the current one
  ASSERT_EQ(Run({"db/FRUIT"}).exit_code, 0);
  std::pair<std::string, std::string> by_name = Pair("db/FRUIT");
  ASSERT_EQ(Run({"db/FRUIT.DBL"}).exit_code, 0);
  EXPECT_EQ(Pair("db/FRUIT"), by_name);
  EXPECT_EQ(Check("db/FRUIT"), 0);
  Put("FRUIT.DBL", example);
  Put("LOGO.ICN", icon);
  ASSERT_EQ(Run({"--", "FRUIT.DBL"}).exit_code, 0);
  EXPECT_EQ(Pair("FRUIT"), by_name);
}

TEST_F(DbcompCommandLine, LineEndsByTheFirstOrAsAsked) {
  for (const test_support::LineEndCase& c : test_support::LineEndCases(
           GeneratedSource(40, 2), GeneratedSource(40, 2, "\r"), 200)) {
    SCOPED_TRACE(c.what);
    Put("T.DBL", c.as_crlf);
    ASSERT_EQ(Run({"--line-ends", "dos", "T"}).exit_code, 0);
    std::pair<std::string, std::string> as_linux = Pair("T");
    Put("T.DBL", c.text);
    for (const test_support::LineEndRun& r : test_support::LineEndRuns()) {
      std::vector<std::string> args = r.options;
      args.push_back("T");
      test_support::CommandRun run = Run(args);
      test_support::ExpectLineEndRun(
          c, r, test_support::LoneLfWarning("dbcomp", "T.DBL", c.warning_line),
          run, Pair("T"), as_linux);
    }
  }
}

// The README's Makefile rule, run by make on a source with Linux line
// ends: the same files as from its DOS form, and no warning.
TEST_F(DbcompCommandLine, TheReadmesMakefileRuleCompilesALinuxSource) {
  std::string make;
  std::string path =
      getenv("PATH") != nullptr ? getenv("PATH") : "/usr/bin:/bin";
  for (std::size_t at = 0; make.empty() && at <= path.size();) {
    std::size_t end = std::min(path.find(':', at), path.size());
    std::string candidate = path.substr(at, end - at) + "/make";
    if (access(candidate.c_str(), X_OK) == 0) make = candidate;
    at = end + 1;
  }
  if (make.empty()) GTEST_SKIP() << "make is not installed";
  Put("REF.DBL", GeneratedSource(40, 2));
  ASSERT_EQ(Run({"REF"}).exit_code, 0);
  Put("PLACES.DBL", test_support::WithLineFeeds(GeneratedSource(40, 2)));
  Put("Makefile", "%.IDX: %.DBL\n\tdbcomp $<\n");
  test_support::CommandOptions options;
  options.environment = {
      "PATH=" + std::filesystem::path(kProgram).parent_path().string() + ":" +
      path};
  test_support::CommandRun run =
      test_support::RunCommand(make, {"PLACES.IDX"}, dir_, options);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "dbcomp PLACES.DBL\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Pair("PLACES"), Pair("REF"));
  EXPECT_EQ(Check("PLACES"), 0);
}

// Lower-case names: the outputs' extensions in the case of the source's,
// the source looked for as NAME.DBL, then name.dbl, the icons as
// KEYWORD.ICN, then keyword.icn; dbfind finds the pair the same way.
TEST_F(DbcompCommandLine, LowerCaseNames) {
  const std::string source = ":ART,PICTURE\r\n>4 0\r\n:NOTE\r\nplain text\r\n";
  std::filesystem::create_directory(Path("ref"));
  Put("ref/REF.DBL", source);
  Put("ref/ART.ICN", "upper icon");
  ASSERT_EQ(Run({"ref/REF"}).exit_code, 0);
  std::pair<std::string, std::string> upper_icon = Pair("ref/REF");
  Put("ref/ART.ICN", "lower icon");
  ASSERT_EQ(Run({"ref/REF"}).exit_code, 0);
  std::pair<std::string, std::string> lower_icon = Pair("ref/REF");
  auto lower_pair = [this] {
    return std::make_pair(Get("places.dbs"), Get("places.idx"));
  };

  Put("places.dbl", source);
  Put("art.icn", "lower icon");
  for (std::string name : {"places.dbl", "places"}) {
    SCOPED_TRACE(name);
    test_support::CommandRun run = Run({name});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"art.icn", "places.dbl", "places.dbs",
                                        "places.idx", "ref"}));
    EXPECT_EQ(lower_pair(), lower_icon);
    std::filesystem::remove(Path("places.dbs"));
    std::filesystem::remove(Path("places.idx"));
  }
  // KEYWORD.ICN comes first.
  Put("ART.ICN", "upper icon");
  ASSERT_EQ(Run({"places.dbl"}).exit_code, 0);
  EXPECT_EQ(lower_pair(), upper_icon);
  // NAME.DBL comes first: its outputs are NAME.DBS and NAME.IDX.
  Put("places.DBL", ":OTHER\r\nline\r\n");
  ASSERT_EQ(Run({"places"}).exit_code, 0);
  EXPECT_TRUE(test_support::FileExists(Path("places.DBS")));
  EXPECT_TRUE(test_support::FileExists(Path("places.IDX")));
  EXPECT_EQ(lower_pair(), upper_icon);  // untouched

  // dbfind: NAME.IDX first, else name.idx; a given extension decides.
  struct Lookup {
    std::string name, word;
    int exit_code;
  } lookups[] = {
      {"places", "OTHER", 0},     {"places", "NOTE", 1},
      {"places.idx", "NOTE", 0},  {"places.dbs", "PICTURE", 0},
      {"places.IDX", "OTHER", 0}, {"places.dbl", "OTHER", 1},
  };
  for (const Lookup& l : lookups) {
    test_support::CommandRun run =
        test_support::RunCommand(kDbfind, {l.name, l.word}, dir_);
    EXPECT_EQ(run.exit_code, l.exit_code) << l.name << " " << l.word << run.err;
  }
  std::filesystem::remove(Path("places.IDX"));
  std::filesystem::remove(Path("places.DBS"));
  EXPECT_EQ(
      test_support::RunCommand(kDbfind, {"places", "NOTE"}, dir_).exit_code, 0);
  EXPECT_EQ(Check("places"), 0);

  // Neither icon: the message names the upper-case one, as before.
  std::filesystem::remove(Path("ART.ICN"));
  std::filesystem::remove(Path("art.icn"));
  test_support::CommandRun missing = Run({"places.dbl"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err, "dbcomp: ART.ICN: No such file or directory\n");
  EXPECT_EQ(lower_pair(), upper_icon);
  // A dangling link under the upper-case name is that icon, missing.
  std::filesystem::create_symlink("gone.icn", Path("ART.ICN"));
  Put("art.icn", "lower icon");
  test_support::CommandRun dangling = Run({"places.dbl"});
  EXPECT_EQ(dangling.exit_code, 2);
  EXPECT_EQ(dangling.err, "dbcomp: ART.ICN: No such file or directory\n");
  std::filesystem::remove(Path("ART.ICN"));
  std::filesystem::remove(Path("art.icn"));

  // The 8 characters are the base name's, and the message names it.
  Put("abcdefgh.dbl", source);
  Put("ART.ICN", "upper icon");
  EXPECT_EQ(Run({"abcdefgh.dbl"}).exit_code, 0);
  test_support::CommandRun long_name = Run({"ref/abcdefghi.dbl"});
  EXPECT_EQ(long_name.exit_code, 1);
  EXPECT_EQ(long_name.err,
            "dbcomp: abcdefghi: base name longer than 8 characters: not "
            "compiled\n");
}

TEST_F(DbcompCommandLine, UsageHelpAndVersion) {
  const test_support::AnswerCase cases[] = {
      {{"--help"}, 0, "Usage: dbcomp [OPTIONS] NAME\n", ""},
      {{"-h"}, 0, "Usage: dbcomp [OPTIONS] NAME\n", ""},
      {{"--version"}, 0, "dbcomp 1.0\n", ""},
      {{"-x", "T"}, 2, "", "dbcomp: unknown option -x\nUsage: dbcomp"},
      {{"--verbose"}, 2, "", "dbcomp: missing NAME\nUsage: dbcomp"},
      {{"T", "U"}, 2, "", "dbcomp: only one NAME"},
  };
  for (const test_support::AnswerCase& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Put("T.DBL", ":KEY\r\nline\r\n");
    test_support::ExpectAnswer(Run(c.args), c);
    EXPECT_EQ(Files(), std::vector<std::string>{"T.DBL"});  // none touched
  }
  EXPECT_NE(Run({"--help"}).out.find("--line-ends"), std::string::npos);
  EXPECT_NE(Run({"--help"}).out.find("--lf"), std::string::npos);
}

// Every failure: its message and exit code, the earlier pair as it was and
// sound, and no temporary file left.
TEST_F(DbcompCommandLine, FailuresLeaveTheEarlierPair) {
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::string source;  // of T.DBL; empty: leave the earlier one
    int exit_code;
    std::string message;
    long file_size_blocks;
    long nofile_limit;
  } cases[] = {
      {"missing source",
       {"U"},
       "",
       2,
       "dbcomp: U.DBL: No such file or directory\n",
       -1,
       -1},
      {"missing directory",
       {"none/T"},
       "",
       3,
       "dbcomp: none/T.DBL: No such file or directory\n",
       -1,
       -1},
      {"long base name",
       {"ABCDEFGHI"},
       "",
       1,
       "dbcomp: ABCDEFGHI: base name longer than 8 characters: not "
       "compiled\n",
       -1,
       -1},
      {"missing icon",
       {"T"},
       ":ART\r\n>4 0\r\n",
       2,
       "dbcomp: ART.ICN: No such file or directory\n",
       -1,
       -1},
      {"record too long",
       {"T"},
       ":BIG\r\n>2 0\r\n" + std::string(100, 'x') + "\r\n" +
           [] {
             std::string lines;
             for (int i = 0; i < 100; ++i)
               lines += std::string(200, 'y') + "\r\n";
             return lines;
           }(),
       1,
       "dbcomp: Record of key \"BIG\" longer than 16000 bytes: compilation "
       "stopped\n",
       -1,
       -1},
      {"disk full",
       {"T"},
       GeneratedSource(300, 2),
       101,
       "dbcomp: T.DBS.new: File too large\n",
       4,
       -1},
      // Each file is written in blocks: a full disk in the middle of the
      // data file's, or in the index's after a data file that fitted.
      {"disk full in the middle of the data file",
       {"T"},
       LongTextSource(200),
       101,
       "dbcomp: T.DBS.new: File too large\n",
       600,
       -1},
      {"disk full in the index",
       {"T"},
       GeneratedSource(600, 20),
       101,
       "dbcomp: T.IDX.new: File too large\n",
       100,
       -1},
      {"no file handle",
       {"T"},
       GeneratedSource(3, 1),
       4,
       "dbcomp: T.DBL: Too many open files\n",
       -1,
       4},
  };
  std::pair<std::string, std::string> earlier;
  CompileEarlierPair(earlier);
  std::string earlier_source = Get("T.DBL");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("T.DBL", c.source.empty() ? earlier_source : c.source);
    test_support::CommandOptions options;
    options.file_size_blocks = c.file_size_blocks;
    options.nofile_limit = c.nofile_limit;
    // A sanitized build's leak check at exit needs descriptors of its own.
    if (c.nofile_limit >= 0)
      options.environment = {"ASAN_OPTIONS=detect_leaks=0"};
    test_support::CommandRun run = Run(c.args, options);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    ExpectEarlierPair(earlier);
  }
}

TEST_F(DbcompCommandLine, ReadFaultsAndADirectoryAsSource) {
  std::pair<std::string, std::string> earlier;
  CompileEarlierPair(earlier);
  // A source that opens and then fails its first read; an icon whose size
  // says more than it holds; a source that is a directory; sources and an
  // icon whose size cannot be known (a FIFO, a device).
  ASSERT_EQ(symlink("/proc/self/mem", Path("MEM.DBL").c_str()), 0);
  Put("SHORT.DBL", ":CPU\r\n>4 0\r\n");
  ASSERT_EQ(symlink("/sys/devices/system/cpu/online", Path("CPU.ICN").c_str()),
            0);
  std::filesystem::create_directory(Path("DIR.DBL"));
  ASSERT_EQ(mkfifo(Path("FIFO.DBL").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", Path("DEV.DBL").c_str()), 0);
  Put("ICON.DBL", ":NULL\r\n>4 0\r\n");
  ASSERT_EQ(symlink("/dev/null", Path("NULL.ICN").c_str()), 0);
  struct Case {
    std::string name;
    int exit_code;
    std::string message;
  } cases[] = {
      {"MEM", 161, "dbcomp: MEM.DBL: Input/output error\n"},
      {"SHORT", 100, "dbcomp: CPU.ICN: File shorter than its size\n"},
      {"DIR", 5, "dbcomp: DIR.DBL: Is a directory\n"},
      {"FIFO", 5, "dbcomp: FIFO.DBL: not a regular file\n"},
      {"DEV", 5, "dbcomp: DEV.DBL: not a regular file\n"},
      {"ICON", 5, "dbcomp: NULL.ICN: not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::CommandRun run = Run({c.name});
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.message);
    EXPECT_FALSE(test_support::FileExists(Path(c.name + ".DBS")));
    EXPECT_FALSE(test_support::FileExists(Path(c.name + ".IDX")));
    EXPECT_FALSE(test_support::FileExists(Path(c.name + ".DBS.new")));
  }
  ExpectEarlierPair(earlier);
}

#ifdef DBTOOLS_FAILING_MALLOC_PATH
TEST_F(DbcompCommandLine, NoMemory) {
  std::pair<std::string, std::string> earlier;
  CompileEarlierPair(earlier);
  test_support::CommandOptions options;
  options.environment = {
      std::string("LD_PRELOAD=") + DBTOOLS_FAILING_MALLOC_PATH,
      "FAILING_MALLOC_SIZE=8000"};  // the sort's stack
  test_support::CommandRun run = Run({"T"}, options);
  EXPECT_EQ(run.exit_code, 203);
  EXPECT_EQ(run.err, "dbcomp: Out of memory\n");
  ExpectEarlierPair(earlier);
}
#endif

TEST_F(DbcompCommandLine, ReadOnlyEarlierFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes anyway";
  std::pair<std::string, std::string> earlier;
  CompileEarlierPair(earlier);
  chmod(Path("T.IDX").c_str(), 0444);
  test_support::CommandRun run = Run({"T"});
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_EQ(run.err, "dbcomp: T.IDX: Permission denied\n");
  ExpectEarlierPair(earlier);
}

// A signal while the run is blocked writing its verbose lines, in the
// compile pass (many item lines) or in the listing (many keys).
TEST_F(DbcompCommandLine, SignalsMidRunLeaveTheEarlierPair) {
  struct Case {
    std::string what;
    int signal_number;
    std::string source;
    int exit_code;
  } cases[] = {
      {"SIGTERM in the compile pass", SIGTERM, GeneratedSource(8000, 1),
       128 + SIGTERM},
      {"SIGHUP in the listing", SIGHUP, GeneratedSource(700, 20), 128 + SIGHUP},
      {"Ctrl-C in the listing", SIGINT, GeneratedSource(700, 20), 255},
  };
  std::pair<std::string, std::string> earlier;
  CompileEarlierPair(earlier);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("T.DBL", c.source);
    test_support::CommandOptions options;
    options.stdout_pipe = true;
    test_support::CommandRun run;
    test_support::StartCommand(run, kProgram, {"-v", "T"}, dir_, options);
    ASSERT_TRUE(test_support::WaitUntilBlockedOnOutput(run));
    EXPECT_EQ(Pair("T"), earlier);  // untouched while the run goes on
    kill(run.pid, c.signal_number);
    EXPECT_EQ(test_support::FinishCommand(run), c.exit_code);
    ExpectEarlierPair(earlier);
  }
}

TEST_F(DbcompCommandLine, KilledRunLeavesTheEarlierPairAndTheNextCleansUp) {
  std::pair<std::string, std::string> earlier;
  CompileEarlierPair(earlier);
  Put("T.DBL", GeneratedSource(700, 20));
  test_support::CommandOptions options;
  options.stdout_pipe = true;
  test_support::CommandRun run;
  test_support::StartCommand(run, kProgram, {"-v", "T"}, dir_, options);
  ASSERT_TRUE(test_support::WaitUntilBlockedOnOutput(run));
  kill(run.pid, SIGKILL);
  EXPECT_EQ(test_support::FinishCommand(run), 128 + SIGKILL);
  EXPECT_EQ(Pair("T"), earlier);
  EXPECT_EQ(Check("T"), 0);
  // The new files had no name yet (or, without unnamed files, are removed
  // by the next run); the lock file stays for the next run to take over.
  EXPECT_TRUE(test_support::FileExists(Path("T.LCK")));

  // The next run takes the leftovers over; one that fails removes them.
  test_support::CommandOptions full_disk;
  full_disk.file_size_blocks = 1;
  test_support::CommandRun failing = Run({"--lf", "T"}, full_disk);
  EXPECT_EQ(failing.exit_code, 101);
  ExpectEarlierPair(earlier);
  EXPECT_EQ(Run({"T"}).exit_code, 0);
  EXPECT_EQ(Check("T"), 0);
  EXPECT_EQ(Files(), (std::vector<std::string>{"T.DBL", "T.DBS", "T.IDX"}));
}

// A second run on the same NAME waits until the first has replaced the
// pair; the pair is then wholly the second run's.
TEST_F(DbcompCommandLine, SecondRunWaitsForTheFirst) {
  std::string first_source = GeneratedSource(700, 20);
  std::string second_source = GeneratedSource(300, 3);
  std::string reference_dir = test_support::MakeTempDir();
  test_support::WriteFileBytes(reference_dir + "/T.DBL", second_source);
  ASSERT_EQ(test_support::RunCommand(kProgram, {"T"}, reference_dir).exit_code,
            0);

  Put("T.DBL", first_source);
  test_support::CommandOptions options;
  options.stdout_pipe = true;
  test_support::CommandRun first;
  test_support::StartCommand(first, kProgram, {"-v", "T"}, dir_, options);
  ASSERT_TRUE(test_support::WaitUntilBlockedOnOutput(first));  // in the listing
  // The first run has read its source: a new one goes to the second run.
  Put("T.DBL.tmp", second_source);
  std::filesystem::rename(Path("T.DBL.tmp"), Path("T.DBL"));
  test_support::CommandRun second;
  test_support::StartCommand(second, kProgram, {"T"}, dir_);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  siginfo_t info{};
  waitid(P_PID, static_cast<id_t>(second.pid), &info,
         WEXITED | WNOHANG | WNOWAIT);
  EXPECT_EQ(info.si_pid, 0) << "the second run did not wait";

  EXPECT_EQ(test_support::FinishCommand(first), 0);
  EXPECT_EQ(test_support::FinishCommand(second), 0);
  EXPECT_EQ(Get("T.DBS"),
            test_support::ReadFileBytes(reference_dir + "/T.DBS"));
  EXPECT_EQ(Get("T.IDX"),
            test_support::ReadFileBytes(reference_dir + "/T.IDX"));
  EXPECT_EQ(Check("T"), 0);
  std::filesystem::remove_all(reference_dir);
}

// In a sticky directory (mode 1777) only a file's owner, or the
// directory's, may replace it. A run over another user's index is refused
// before anything is renamed: the earlier pair exactly as it was, the
// error's exit code, nothing left over. Two users: from root the run is
// made as uid 65534 beside root's index; as an ordinary user it runs in the
// directory that the CI pass prepared with an index of root's
// (DBTOOLS_FOREIGN_STICKY_DIR).
TEST_F(DbcompCommandLine, StickyDirectoryRefusesAnotherUsersIndex) {
  constexpr int kOtherUser = 65534;
  std::string dir;
  test_support::CommandOptions options;
  const char* prepared = std::getenv("DBTOOLS_FOREIGN_STICKY_DIR");
  if (geteuid() == 0) {
    // A checkout in a directory closed to others (a fresh clone under
    // mktemp -d, /root) keeps the program out of that user's reach.
    const std::string user = std::to_string(kOtherUser);
    const std::string reach = "setpriv --reuid=" + user + " --regid=" + user +
                              " --clear-groups test -x '" +
                              std::string(kProgram) + "' 2>/dev/null";
    if (std::system(reach.c_str()) != 0) {
      GTEST_SKIP() << "uid 65534 cannot run " << kProgram;
    }
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    dir = Path("sticky");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
    test_support::WriteFileBytes(dir + "/T.DBL", ":FIRST\r\nkept\r\n");
    ASSERT_EQ(test_support::RunCommand(kProgram, {"T"}, dir).exit_code, 0);
    // Only the index is root's, and anyone may write it: the rename is
    // what the rule refuses.
    ASSERT_EQ(chown((dir + "/T.DBL").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chown((dir + "/T.DBS").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chmod((dir + "/T.IDX").c_str(), 0666), 0);
    options.user = kOtherUser;
  } else if (prepared != nullptr) {
    dir = prepared;
    struct stat info;
    ASSERT_EQ(lstat((dir + "/T.IDX").c_str(), &info), 0);
    ASSERT_NE(info.st_uid, geteuid());
    test_support::WriteFileBytes(dir + "/T.DBL", ":FIRST\r\nkept\r\n");
    test_support::WriteFileBytes(dir + "/T.DBS", "earlier data file");
  } else {
    GTEST_SKIP() << "needs root, or a sticky directory holding T.IDX of "
                    "another user in DBTOOLS_FOREIGN_STICKY_DIR";
  }
  std::string data = test_support::ReadFileBytes(dir + "/T.DBS");
  std::string index = test_support::ReadFileBytes(dir + "/T.IDX");
  test_support::WriteFileBytes(dir + "/T.DBL", ":NEW\r\nreplaced\r\n");

  test_support::CommandRun run =
      test_support::RunCommand(kProgram, {"T"}, dir, options);
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_EQ(run.err, "dbcomp: T.IDX: Operation not permitted\n");
  EXPECT_EQ(test_support::ReadFileBytes(dir + "/T.DBS"), data);
  EXPECT_EQ(test_support::ReadFileBytes(dir + "/T.IDX"), index);
  for (const char* left : {"T.DBS.new", "T.IDX.new", "T.LCK"}) {
    EXPECT_FALSE(test_support::FileExists(dir + "/" + left)) << left;
  }
  if (prepared != nullptr && geteuid() != 0) {
    std::filesystem::remove(dir + "/T.DBL");
    std::filesystem::remove(dir + "/T.DBS");
  }
}

// The new files take the permission bits, and where this user may give
// it the group, of the files they replace; a first file gets what a
// created file gets (0666 less the umask), as in the dialogue.
TEST_F(DbcompCommandLine, NewFilesKeepTheModeOfTheEarlier) {
  std::pair<std::string, std::string> earlier;
  CompileEarlierPair(earlier);
  struct stat info;
  ASSERT_EQ(stat(Path("T.DBS").c_str(), &info), 0);
  gid_t group = info.st_gid;
  if (geteuid() == 0) {
    group = 4321;  // root may give any group
    ASSERT_EQ(chown(Path("T.DBS").c_str(), 0, group), 0);
    ASSERT_EQ(chown(Path("T.IDX").c_str(), 0, group), 0);
  }
  ASSERT_EQ(chmod(Path("T.DBS").c_str(), 0600), 0);
  ASSERT_EQ(chmod(Path("T.IDX").c_str(), 0640), 0);
  Put("T.DBL", ":OTHER\r\nreplaced\r\n");
  ASSERT_EQ(Run({"T"}).exit_code, 0);
  ASSERT_NE(Pair("T"), earlier);
  struct Case {
    const char* name;
    mode_t mode;
  } cases[] = {{"T.DBS", 0600}, {"T.IDX", 0640}};
  for (const Case& c : cases) {
    ASSERT_EQ(lstat(Path(c.name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(info.st_gid, group) << c.name;
  }

  mode_t mask = umask(0);
  umask(mask);
  Put("U.DBL", ":FIRST\r\nkept\r\n");
  ASSERT_EQ(Run({"U"}).exit_code, 0);
  for (const char* name : {"U.DBS", "U.IDX"}) {
    ASSERT_EQ(lstat(Path(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask) << name;
  }
}

// Names planted where dbcomp makes its files redirect nothing: links under
// the temporary names (to a missing file outside) are removed, never
// followed; a link or a FIFO under the lock's name is refused at once;
// no file is made at a link's target.
TEST_F(DbcompCommandLine, PlantedNamesRedirectNothing) {
  struct Case {
    std::string what;
    std::vector<std::string> links;  // planted, each to ../victim
    bool fifo_lock;
    int exit_code;
    std::string message;
  } cases[] = {
      {"links as both temporaries", {"T.DBS.new", "T.IDX.new"}, false, 0, ""},
      {"a link as a waiting index", {"T.IDX.new"}, false, 0, ""},
      {"a link as the lock",
       {"T.LCK"},
       false,
       162,
       "dbcomp: db/T.LCK: Too many levels of symbolic links\n"},
      {"a FIFO as the lock",
       {},
       true,
       5,
       "dbcomp: db/T.LCK: Permission denied\n"},
  };
  std::filesystem::create_directory(Path("db"));
  const std::string victim = Path("victim");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("db/T.DBL", ":FIRST\r\nkept\r\n");
    ASSERT_EQ(Run({"db/T"}).exit_code, 0);
    std::pair<std::string, std::string> earlier = Pair("db/T");
    for (const std::string& link : c.links) {
      ASSERT_EQ(symlink("../victim", Path("db/" + link).c_str()), 0);
    }
    if (c.fifo_lock) {
      ASSERT_EQ(mkfifo(Path("db/T.LCK").c_str(), 0644), 0);
    }
    Put("db/T.DBL", ":OTHER\r\nreplaced\r\n");

    test_support::CommandRun run = Run({"db/T"});
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.message);
    EXPECT_FALSE(test_support::FileExists(victim));
    struct stat info;
    for (const char* name : {"db/T.DBS", "db/T.IDX"}) {
      ASSERT_EQ(lstat(Path(name).c_str(), &info), 0);
      EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
    }
    if (c.exit_code == 0) {
      EXPECT_NE(Pair("db/T"), earlier);
      EXPECT_EQ(Check("db/T"), 0);
      EXPECT_EQ(Files(), (std::vector<std::string>{"db"}));
    } else {
      EXPECT_EQ(Pair("db/T"), earlier);
    }
    std::filesystem::remove_all(Path("db"));
    std::filesystem::create_directory(Path("db"));
  }
}

// A neighbour that keeps planting links under the temporary names while
// runs go on: the file the links lead to is never made or written. A run
// either replaces the pair with regular files or, when the neighbour took
// the name again each time it was freed, fails (File exists) with the
// earlier pair as it was.
TEST_F(DbcompCommandLine, LinksPlantedDuringRunsRedirectNothing) {
  Put("T.DBL", GeneratedSource(300, 3));
  ASSERT_EQ(Run({"T"}).exit_code, 0);
  std::atomic<bool> stop{false};
  std::thread neighbour([&] {
    while (!stop) {
      for (const char* name : {"T.DBS.new", "T.IDX.new"}) {
        // Refused while the name is taken, which is most of the time.
        [[maybe_unused]] int planted = symlink("victim", Path(name).c_str());
      }
    }
  });
  for (int i = 0; i < 30; ++i) {
    std::pair<std::string, std::string> before = Pair("T");
    Put("T.DBL", GeneratedSource(300 + i % 2, 3));
    test_support::CommandRun run = Run({"T"});
    if (run.exit_code != 0) {
      EXPECT_EQ(run.exit_code, 162);
      EXPECT_NE(run.err.find(": File exists"), std::string::npos) << run.err;
      EXPECT_EQ(Pair("T"), before);
    }
    EXPECT_FALSE(test_support::FileExists(Path("victim")));
    struct stat info;
    for (const char* name : {"T.DBS", "T.IDX"}) {
      ASSERT_EQ(lstat(Path(name).c_str(), &info), 0);
      EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
    }
  }
  stop = true;
  neighbour.join();
  EXPECT_EQ(Check("T"), 0);
  ASSERT_EQ(Run({"T"}).exit_code, 0);  // no neighbour now
  EXPECT_EQ(Files(), (std::vector<std::string>{"T.DBL", "T.DBS", "T.IDX"}));
}

// A run killed after its commit, before the last rename: dbfind reads the
// new pair and says that dbcomp must finish; the next run finishes it
// first, even one that fails, and the dialogue does too (so that the
// waiting index is not taken later for the pair the dialogue writes).
TEST_F(DbcompCommandLine, IndexWaitingAfterTheCommitIsFinished) {
  std::pair<std::string, std::string> earlier;
  CompileEarlierPair(earlier);
  Put("T.DBL", ":OTHER\r\nreplaced\r\n");
  ASSERT_EQ(Run({"T"}).exit_code, 0);
  std::pair<std::string, std::string> later = Pair("T");
  for (const char* next : {"a failing run", "the dialogue"}) {
    SCOPED_TRACE(next);
    // The state the commit leaves: the new data file in place, its index
    // waiting, the earlier index still under its name.
    Put("T.DBS", later.first);
    Put("T.IDX", earlier.second);
    Put("T.IDX.new", later.second);
    test_support::CommandRun find =
        test_support::RunCommand(kDbfind, {"--check", "T"}, dir_);
    EXPECT_EQ(find.exit_code, 1);
    EXPECT_EQ(find.out.rfind("T: sound:", 0), 0u) << find.out;
    EXPECT_NE(find.err.find("run dbcomp T to finish the replacement"),
              std::string::npos)
        << find.err;
    if (std::string(next) == "a failing run") {
      Put("T.DBL", ":NONE\r\n>4 0\r\n");  // its icon is missing
      EXPECT_EQ(Run({"T"}).exit_code, 2);
      EXPECT_EQ(Pair("T"), later);
    } else {
      Put("T.DBL", ":THIRD\r\nthird\r\n");
      CompileByDialogue(dir_, "T");
    }
    EXPECT_FALSE(test_support::FileExists(Path("T.IDX.new")));
    EXPECT_EQ(Check("T"), 0);
  }
}

// What a killed run left that is no commit, or a name planted as a
// temporary, is not the dialogue's: it compiles as it always did and
// leaves them, even where it could not remove them; the next command-line
// run removes the files under its lock.
TEST_F(DbcompCommandLine, DialogueLeavesWhatIsNoCommit) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // put before the dialogue
    const char* directory;           // made before the dialogue, or null
  };
  const Case cases[] = {
      {"both temporaries of a run killed before its commit",
       {"T.DBS.new", "T.IDX.new"},
       nullptr},
      {"a data file named, its index not yet", {"T.DBS.new"}, nullptr},
      {"a directory planted as the waiting index", {}, "T.IDX.new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& f : Files()) std::filesystem::remove_all(Path(f));
    Put("T.DBL", ":FIRST\r\nkept\r\n");
    for (const std::string& f : c.files) Put(f, "left by a killed run");
    if (c.directory != nullptr)
      std::filesystem::create_directory(Path(c.directory));
    std::vector<std::string> left = Files();
    CompileByDialogue(dir_, "T");
    EXPECT_EQ(Check("T"), 0);
    for (const std::string& f : c.files)
      EXPECT_EQ(Get(f), "left by a killed run");
    left.insert(left.end(), {"T.DBS", "T.IDX"});
    std::sort(left.begin(), left.end());
    EXPECT_EQ(Files(), left);
    if (c.directory == nullptr) {
      std::pair<std::string, std::string> dialogue_pair = Pair("T");
      ASSERT_EQ(Run({"T"}).exit_code, 0);
      EXPECT_EQ(Files(), (std::vector<std::string>{"T.DBL", "T.DBS", "T.IDX"}));
      EXPECT_EQ(Pair("T"), dialogue_pair);
    }
  }
}

}  // namespace
