// What a command-line run is started with: without one of its standard
// streams, or under a file-size limit. A closed standard stream is never
// reused for a file the run opens, and writing to it fails with its own
// message; a write past the limit fails (EFBIG) instead of killing the
// program.
#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/directory_fixture.h"

namespace {

class StartConditions : public test_support::DirectoryTest {};

TEST_F(StartConditions, ClosedStreamsAndFileSizeLimit) {
  std::string text;
  for (int l = 0; l < 40; ++l) text += "line " + std::to_string(l) + "\r\n";
  Put("T.DBL", ":KEY,OTHER\r\nline\r\n:MORE\r\n>2 0\r\nsome\r\ntext\r\n");
  Put("T.TXT", text);
  Put("L.TXT", "a line\nwith a lone line feed\r\n");
  test_support::CommandRun reference = test_support::RunCommand(
      DBTOOLS_LJPRINT_PATH, {"-o", "-", "L.TXT"}, dir_);
  ASSERT_EQ(reference.exit_code, 0);

  struct Case {
    std::string what;
    std::string program;
    std::vector<std::string> args;
    std::vector<int> closed;
    long file_size_blocks;
    int exit_code;
    std::string err;
    std::string printed;  // what out.prn holds afterwards, if anything
  } cases[] = {
      {"dbcomp's listing, standard output closed",
       DBTOOLS_DBCOMP_PATH,
       {"-v", "T"},
       {1},
       -1,
       162,
       "dbcomp: standard output: Bad file descriptor\n",
       ""},
      {"ljprint's stream, standard output closed",
       DBTOOLS_LJPRINT_PATH,
       {"--lf", "-o", "-", "T.TXT"},
       {1},
       -1,
       162,
       "ljprint: standard output: Bad file descriptor\n",
       ""},
      {"ljprint's text, standard input closed",
       DBTOOLS_LJPRINT_PATH,
       {"-o", "out.prn", "-"},
       {0},
       -1,
       162,
       "ljprint: standard input: Bad file descriptor\n",
       "\x1b"
       "E"},
      {"ljprint's warning, standard error closed",
       DBTOOLS_LJPRINT_PATH,
       {"-o", "out.prn", "L.TXT"},
       {2},
       -1,
       0,
       "",
       reference.out},
      {"ljprint's printer file past the size limit",
       DBTOOLS_LJPRINT_PATH,
       {"-o", "out.prn", "T.TXT"},
       {},
       1,
       160,
       "ljprint: out.prn: File too large\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::CommandOptions options;
    options.closed_streams = c.closed;
    options.file_size_blocks = c.file_size_blocks;
    test_support::CommandRun run =
        test_support::RunCommand(c.program, c.args, dir_, options);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.err);
    if (!c.printed.empty()) {
      EXPECT_EQ(Get("out.prn").substr(0, c.printed.size()), c.printed);
      if (c.exit_code == 0) {
        EXPECT_EQ(Get("out.prn"), c.printed);
      }
    }
    if (c.file_size_blocks >= 0) {
      EXPECT_EQ(Get("out.prn").size(), 512u);
    }
    // Nothing meant for a standard stream went into a file of the run.
    for (const std::string& name : Files()) {
      if (name == "T.DBL" || name == "T.TXT" || name == "L.TXT") continue;
      if (name != "out.prn") {
        EXPECT_EQ(Get(name), "") << name;
      }
      std::filesystem::remove(Path(name));
    }
  }
}

#ifdef DBTOOLS_DBFIND_PATH
// dbfind started without a standard output: its answer fails with the
// stream's own message.
TEST_F(StartConditions, DbfindWithoutStandardOutput) {
  Put("T.DBL", ":KEY\r\nline\r\n");
  ASSERT_EQ(
      test_support::RunCommand(DBTOOLS_DBCOMP_PATH, {"T"}, dir_).exit_code, 0);
  test_support::CommandOptions options;
  options.closed_streams = {1};
  test_support::CommandRun run = test_support::RunCommand(
      DBTOOLS_DBFIND_PATH, {"T", "key"}, dir_, options);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err, "dbfind: standard output: Bad file descriptor\n");
}
#endif

}  // namespace
