// End-to-end tests: the built dbcomp in a fresh directory under a
// pseudo-terminal, typed at like a user.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/dbcomp_sources.h"
#include "tests/support/directory_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_files.h"

namespace dbcomp {

namespace {

using test_support::DialogueFor;
using test_support::kWorkedSort;
using test_support::LogoIcon;
using test_support::WorkedExampleData;

constexpr char kProgram[] = DBTOOLS_DBCOMP_PATH;
constexpr char kExamples[] = DBTOOLS_EXAMPLES_DIR;

// The sorted KeyTable of the worked example: LOGO, PEAR, APPLE, FRUIT,
// EMPTY, FRUITS.
struct Listed {
  std::int32_t hash;
  std::uint32_t offset;
};
const Listed kWorkedIndex[] = {
    {-2147214873, 94}, {-2147166457, 20},  {-2144976622, 0},
    {-2138171273, 0},  {-2135696568, 134}, {-1912425129, 70},
};

std::string WorkedExampleIndex() {
  std::string bytes;
  for (const Listed& e : kWorkedIndex) {
    for (std::uint32_t v : {static_cast<std::uint32_t>(e.hash), e.offset}) {
      for (int b = 0; b < 4; ++b) bytes += static_cast<char>(v >> (8 * b));
    }
  }
  return bytes;
}

constexpr char kWorkedItems[] =
    "Single line data item\r\nText item\r\nIndex item\r\nIcon LOGO\r\n";
constexpr char kWorkedListing[] =
    "\r\n\r\n"
    "1,-2147214873,              94\r\n"
    "2,-2147166457,              20\r\n"
    "3,-2144976622,               0\r\n"
    "4,-2138171273,               0\r\n"
    "5,-2135696568,             134\r\n"
    "6,-1912425129,              70\r\n";

class DbcompRun : public test_support::DirectoryTest {
 protected:
  // Starts dbcomp and types `typed` and Enter at its prompt.
  void StartAndType(const std::string& typed) {
    test_support::StartPty(session_, kProgram, dir_);
    ASSERT_TRUE(test_support::WaitForScreen(session_, test_support::kPrompt))
        << session_.screen;
    test_support::TypeKeys(session_, typed + "\r");
  }
  // Waits for `text` on the screen, then presses Enter.
  void EnterAfter(const std::string& text) {
    ASSERT_TRUE(test_support::WaitForScreen(session_, text)) << session_.screen;
    test_support::TypeKeys(session_, "\r");
  }
  int Finish() { return test_support::FinishPty(session_); }
};

TEST_F(DbcompRun, WorkedExampleCompletesWithTwoPauses) {
  Put("FRUIT.DBL", test_support::kWorkedExample);
  Put("LOGO.ICN", LogoIcon());
  Put("FRUIT.IDX", std::string(200, 'o'));  // replaced by the shorter index
  StartAndType("FRUIT");

  // First pause: after the sort's result lines nothing more comes.
  ASSERT_TRUE(test_support::WaitForScreen(session_, kWorkedSort))
      << session_.screen;
  EXPECT_FALSE(test_support::WaitForScreen(session_, "1,", 300));
  EXPECT_FALSE(session_.exited);
  test_support::TypeKeys(session_, "\r");
  // Second pause: after the listing.
  ASSERT_TRUE(test_support::WaitForScreen(session_, "6,-1912425129"))
      << session_.screen;
  std::size_t shown = session_.screen.size();
  EXPECT_FALSE(test_support::WaitForScreen(session_, "\n", 300, shown));
  EXPECT_EQ(Get("FRUIT.IDX"), WorkedExampleIndex());  // written, still open
  test_support::TypeKeys(session_, "\r");

  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(session_.screen, DialogueFor("FRUIT", "FRUIT") + kWorkedItems +
                                 kWorkedSort + "\r\n" + kWorkedListing +
                                 "\r\n");
  EXPECT_EQ(session_.out, "");
  EXPECT_EQ(Get("FRUIT.DBS"), WorkedExampleData());
  EXPECT_EQ(Get("FRUIT.IDX"), WorkedExampleIndex());
  EXPECT_EQ(Get("FRUIT.DBL"), test_support::kWorkedExample);
}

TEST_F(DbcompRun, NamesFollowTheTypedBaseName) {
  struct Case {
    std::string typed, base;
  } cases[] = {
      {"ABC", "ABC"},
      {"fruit", "fruit"},  // lower case stays lower case
      {"ABCDEFGH", "ABCDEFGH"},
      {"", ""},  // the names are the extensions alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    Put(c.base + ".DBL", ":K\r\nline\r\n");
    session_ = test_support::PtySession{};
    StartAndType(c.typed);
    EnterAfter("swap = 1\r\n");
    EnterAfter("1,");
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(session_.screen.substr(0, DialogueFor(c.typed, c.base).size()),
              DialogueFor(c.typed, c.base));
    EXPECT_EQ(Files(), (std::vector<std::string>{
                           c.base + ".DBL", c.base + ".DBS", c.base + ".IDX"}));
    EXPECT_EQ(Get(c.base + ".DBS"),
              std::string("\0\0\0\x0D\0\1\0\0\x04line", 13));
    EXPECT_EQ(Get(c.base + ".IDX").size(), 8u);
  }
}

// A base name of more than 8 characters is refused after the echo lines:
// no file is opened or created, so the source cannot be overwritten.
TEST_F(DbcompRun, LongBaseNameRefused) {
  struct Case {
    std::string typed, base;
  } cases[] = {
      {"ABCDEFGHI", "ABCDEFGHI"},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL"},  // 12 characters kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    // What the cut names would be: the source's name is the data file's.
    std::string cut = (c.base + ".DBL").substr(0, 12);
    Put(cut, ":A\r\nsource\r\n");
    session_ = test_support::PtySession{};
    StartAndType(c.typed);
    EXPECT_EQ(Finish(), 1);
    EXPECT_EQ(session_.screen,
              test_support::kDialogue + c.typed +
                  "\r\n  Database filename : " + c.base +
                  ".DBS\r\n  Index    filename : " + c.base + ".IDX\r\n" +
                  "Base name longer than 8 characters: not compiled\r\n");
    EXPECT_EQ(session_.out, "");
    EXPECT_EQ(Files(), std::vector<std::string>{cut});
    EXPECT_EQ(Get(cut), ":A\r\nsource\r\n");
  }
}

TEST_F(DbcompRun, SourceCannotBeOpened) {
  struct Case {
    std::string typed;
    int number;
    std::string report;
  } cases[] = {
      {"MISSING", 2, "Runtime error 002 at 0010:0001.\r\n"},
      {"no/x", 3, "Runtime error 003 at 0010:0001.\r\n"},
      {"", 2, "Runtime error 002 at 0010:0001.\r\n"},  // looks for ".DBL"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    session_ = test_support::PtySession{};
    StartAndType(c.typed);
    EXPECT_EQ(Finish(), c.number);
    EXPECT_EQ(session_.out, c.report);
    EXPECT_EQ(session_.screen, DialogueFor(c.typed, c.typed));
    EXPECT_TRUE(Files().empty());
  }
}

// A directory in place of the source opens under Linux, but it is no file
// to read: refused at the opening, so an earlier data file stays as it was.
TEST_F(DbcompRun, SourceThatIsADirectoryIsRefusedAtTheOpening) {
  std::filesystem::create_directory(Path("D.DBL"));
  Put("D.DBS", "earlier data");
  StartAndType("D");
  EXPECT_EQ(Finish(), 5);
  EXPECT_EQ(session_.out, "Runtime error 005 at 0010:0001.\r\n");
  EXPECT_EQ(session_.screen, DialogueFor("D", "D"));
  EXPECT_EQ(Get("D.DBS"), "earlier data");
  EXPECT_EQ(Files(), (std::vector<std::string>{"D.DBL", "D.DBS"}));
}

// Failures of the compile pass keep the records written before them and
// leave an earlier index file as it was.
TEST_F(DbcompRun, CompilePassStopsKeepingEarlierRecords) {
  std::string long_text;
  for (int l = 0; l < 63; ++l) long_text += std::string(255, 't') + "\r\n";
  struct Case {
    const char* name;
    std::string source;
    int exit_code;
    std::string out;
    std::string last_screen_line;
  } cases[] = {
      {"missing icon", ":FIRST\r\nkept\r\n:NOICON\r\n>4 0\r\n:LAST\r\nx\r\n", 2,
       "Runtime error 002 at 0011:0007.\r\n", "Icon NOICON\r\n"},
      {"record longer than the buffer",
       ":FIRST\r\nkept\r\n:long\r\n>2 0\r\n" + long_text + ":LAST\r\nx\r\n", 1,
       "",
       "Record of key \"LONG\" longer than 16000 bytes: compilation "
       "stopped\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("T.DBL", c.source);
    Put("T.IDX", "earlier index");
    std::filesystem::remove(Path("T.DBS"));
    session_ = test_support::PtySession{};
    StartAndType("T");
    EXPECT_EQ(Finish(), c.exit_code);
    EXPECT_EQ(session_.out, c.out);
    EXPECT_EQ(Get("T.DBS"), std::string("\0\0\0\x0D\0\1\0\0\x04kept", 13));
    EXPECT_EQ(Get("T.IDX"), "earlier index");
    std::string& screen = session_.screen;
    ASSERT_GE(screen.size(), c.last_screen_line.size());
    EXPECT_EQ(screen.substr(screen.size() - c.last_screen_line.size()),
              c.last_screen_line);
  }
}

// Ctrl-C at the prompt and at each pause: "^C", exit 255, no report.
TEST_F(DbcompRun, CtrlCEndsTheRun) {
  Put("FRUIT.DBL", test_support::kWorkedExample);
  Put("LOGO.ICN", LogoIcon());
  struct Case {
    const char* name;
    int pauses_passed;  // -1: at the prompt
  } cases[] = {{"prompt", -1}, {"first pause", 0}, {"second pause", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path("FRUIT.DBS"));
    std::filesystem::remove(Path("FRUIT.IDX"));
    session_ = test_support::PtySession{};
    test_support::StartPty(session_, kProgram, dir_);
    ASSERT_TRUE(test_support::WaitForScreen(session_, test_support::kPrompt));
    if (c.pauses_passed >= 0) {
      test_support::TypeKeys(session_, "FRUIT\r");
      ASSERT_TRUE(test_support::WaitForScreen(session_, kWorkedSort));
    }
    if (c.pauses_passed >= 1) {
      test_support::TypeKeys(session_, "\r");
      ASSERT_TRUE(test_support::WaitForScreen(session_, "6,-1912425129"));
    }
    std::size_t before = session_.screen.size();
    test_support::TypeKeys(session_, "\x03");
    EXPECT_EQ(Finish(), 255);
    EXPECT_EQ(session_.screen.substr(before), "^C\r\n");
    EXPECT_EQ(session_.out, "");
    if (c.pauses_passed < 0) {
      EXPECT_FALSE(test_support::FileExists(Path("FRUIT.DBS")));
    } else {
      EXPECT_EQ(Get("FRUIT.DBS"), WorkedExampleData());
    }
    if (c.pauses_passed == 1) {
      EXPECT_EQ(Get("FRUIT.IDX"), WorkedExampleIndex());
    } else {
      EXPECT_FALSE(test_support::FileExists(Path("FRUIT.IDX")));
    }
  }
}

// The bundled example compiles as the README's set-up command runs it,
// and uses every record kind.
TEST_F(DbcompRun, BundledExample) {
  std::filesystem::remove_all(dir_);
  std::filesystem::copy(kExamples, dir_);
  StartAndType("FRUIT");
  EnterAfter("swap = ");
  EnterAfter("14,");
  ASSERT_EQ(Finish(), 0) << session_.screen;
  EXPECT_NE(session_.screen.find(
                "\r\n\r\nSingle line data item\r\nText item\r\nIndex item\r\n"
                "Icon LOGO\r\nSingle line data item\r\nText item\r\n"
                "Single line data item\r\ns = "),
            std::string::npos)
      << session_.screen;

  // Records back to back, each Length its own bytes; the kinds, as
  // (Type, Lines > 0, Length > 8).
  std::string data = Get("FRUIT.DBS");
  std::set<std::uint32_t> starts;
  std::set<std::string> kinds;
  std::size_t at = 0;
  while (at + 8 <= data.size()) {
    starts.insert(static_cast<std::uint32_t>(at));
    auto byte = [&](std::size_t i) {
      return static_cast<unsigned char>(data[at + i]);
    };
    std::size_t length = static_cast<std::size_t>(byte(3) | byte(4) << 8);
    int lines = byte(5) | byte(6) << 8;
    ASSERT_GE(length, 8u);
    kinds.insert(std::to_string(byte(0)) + (lines > 0 ? "L" : "") +
                 (length > 8 ? "B" : ""));
    at += length;
  }
  EXPECT_EQ(at, data.size());
  EXPECT_EQ(kinds, (std::set<std::string>{"0", "0LB", "1B", "2LB", "3LB", "4B",
                                          "5LB"}));

  // Index records in ascending order, each leading to a record.
  std::string index = Get("FRUIT.IDX");
  ASSERT_EQ(index.size(), 14u * 8);
  std::int32_t previous = INT32_MIN;
  for (std::size_t r = 0; r < index.size(); r += 8) {
    std::uint32_t v[2] = {0, 0};
    for (std::size_t f = 0; f < 2; ++f) {
      for (std::size_t b = 4; b-- > 0;) {
        v[f] = v[f] << 8 | static_cast<unsigned char>(index[r + 4 * f + b]);
      }
    }
    std::int32_t hash = static_cast<std::int32_t>(v[0]);
    EXPECT_LE(previous, hash);
    previous = hash;
    EXPECT_EQ(starts.count(v[1]), 1u) << v[1];
  }
}

// An output that is the source itself, through a symbolic or a hard link,
// or two outputs that are one file: refused before anything is created or
// emptied, naming both names.
TEST_F(DbcompRun, OutputThatIsTheSourceIsRefused) {
  const std::string source = ":A\r\nx\r\n";
  struct Case {
    const char* name;
    void (*arrange)(const std::string& dir);
    const char* message;
  } cases[] = {
      {"data file a symlink to the source",
       [](const std::string& dir) {
         std::filesystem::create_symlink("T.DBL", dir + "/T.DBS");
       },
       "T.DBS is the same file as T.DBL: not compiled"},
      {"index file a hard link to the source",
       [](const std::string& dir) {
         std::filesystem::create_hard_link(dir + "/T.DBL", dir + "/T.IDX");
       },
       "T.IDX is the same file as T.DBL: not compiled"},
      {"index file a symlink to the data file",
       [](const std::string& dir) {
         test_support::WriteFileBytes(dir + "/T.DBS", "old data");
         std::filesystem::create_symlink("T.DBS", dir + "/T.IDX");
       },
       "T.IDX is the same file as T.DBS: not compiled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Files()) {
      std::filesystem::remove(Path(name));
    }
    Put("T.DBL", source);
    c.arrange(dir_);
    std::vector<std::string> before = Files();
    session_ = test_support::PtySession{};
    StartAndType("T");
    EXPECT_EQ(Finish(), 1);
    EXPECT_EQ(session_.screen,
              DialogueFor("T", "T") + c.message + std::string("\r\n"));
    EXPECT_EQ(Get("T.DBL"), source);
    EXPECT_EQ(Files(), before);
    if (!std::filesystem::is_symlink(Path("T.DBS")) &&
        test_support::FileExists(Path("T.DBS"))) {
      EXPECT_EQ(Get("T.DBS"), "old data");
    }
  }
}

// A source of more key words than the KeyTable holds: the files are those
// of the first 15000 keys, as always, but the screen says how many were
// left out (the rest of the line that filled the table and every later
// key line up to the end line) and the run ends with exit code 1 after
// both pauses. Exactly 15000 keys is a complete run.
TEST_F(DbcompRun, FullKeyTableIsReported) {
  const std::string kHeaderOnly("\0\0\0\x08\0\0\0\0", 8);
  // Key lines of `words` key words each, every record header-only.
  auto key_lines = [](int count, int words, const std::string& prefix) {
    std::string text;
    for (int l = 0; l < count; ++l) {
      text += ":";
      for (int w = 0; w < words; ++w) {
        text += (w ? "," : "") + prefix + std::to_string(l * words + w);
      }
      text += "\r\n.\r\n";
    }
    return text;
  };
  struct Case {
    const char* name;
    std::string source;
    int records;         // compiled, 8 bytes each
    const char* report;  // null: no line, a complete run
  } cases[] = {
      {"exactly 15000", key_lines(750, 20, "K") + "not a key line\r\n", 750,
       nullptr},
      {"exactly 15000, then a key line",
       key_lines(750, 20, "K") + ":MORE\r\n.\r\n", 750,
       "Key table full, key words left out: 1"},
      {"filled inside a key line",
       key_lines(749, 20, "K") + key_lines(1, 10, "T") + key_lines(1, 20, "F") +
           key_lines(1, 3, "L") + ":\r\n.\r\n.EOF\r\n" + key_lines(1, 5, "E"),
       751, "Key table full, key words left out: 14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("T.DBL", c.source);
    session_ = test_support::PtySession{};
    StartAndType("T");
    EnterAfter("swap = ");
    EnterAfter("15000,");
    EXPECT_EQ(Finish(), c.report ? 1 : 0);
    std::string line = c.report ? c.report + std::string("\r\ns = ") : "";
    EXPECT_EQ(session_.screen.find("Key table full"),
              c.report ? session_.screen.find(line) : std::string::npos);
    EXPECT_EQ(session_.screen.find(DialogueFor("T", "T") + line), 0u)
        << session_.screen.substr(0, 400);
    std::string data;
    for (int r = 0; r < c.records; ++r) data += kHeaderOnly;
    EXPECT_EQ(Get("T.DBS"), data);
    EXPECT_EQ(Get("T.IDX").size(), 15000u * 8);
  }
}

}  // namespace

}  // namespace dbcomp
