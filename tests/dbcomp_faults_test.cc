// Faults injected into whole runs of dbcomp: each ends with its error
// number, report line and exit code, the screen as far as the run got,
// and the files as the failure leaves them: the records written before it
// stay, nothing follows them, and an earlier index file is untouched when
// the run ends before the index pass.
//
// What the source itself makes fail (a missing source or icon file, a
// record longer than the RecordBuffer) is tested with dbcomp's other whole
// runs, in dbcomp/dbcomp_e2e_test.cc.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/dbcomp_sources.h"
#include "tests/support/directory_fixture.h"

namespace {

constexpr char kProgram[] = DBTOOLS_DBCOMP_PATH;

// The screen's last lines once the names are formed for base name T.
constexpr char kAfterNames[] = "  Index    filename : T.IDX\r\n\r\n\r\n";

// Its size says 4096 bytes; reading it gives a few.
constexpr char kShortAttributeFile[] = "/sys/devices/system/cpu/online";

// The record ":FIRST" then "kept" compiles to.
const std::string kFirstRecord("\0\0\0\x0D\0\1\0\0\x04kept", 13);

class DbcompFaults : public test_support::DirectoryTest {
 protected:
  // Types `base` at the prompt and waits for the end of the run.
  int Run(const std::string& base) {
    test_support::StartPty(session_, kProgram, dir_);
    EXPECT_TRUE(test_support::WaitForScreen(session_, test_support::kPrompt))
        << session_.screen;
    test_support::TypeKeys(session_, base + "\r");
    return test_support::FinishPty(session_);
  }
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
};

// Faults of the compile pass, before the index pass: the data file holds
// the records written before the fault, the earlier index is untouched.
TEST_F(DbcompFaults, CompilePassFaultsKeepWhatWasWritten) {
  int fifo_writer = -1;  // keeps a FIFO's writer there while a case runs
  auto fifo_with_writer = [&fifo_writer](const std::string& path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    fifo_writer = open(path.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo_writer, 0);
  };
  struct Case {
    const char* name;
    std::string source;
    std::function<void(const std::string& dir)> arrange;
    int number;
    std::string report;
    std::string data;         // T.DBS afterwards (not read when a symlink)
    std::string screen_tail;  // what the screen ends with
  } cases[] = {
      // /proc/self/mem opens for reading and fails the first read with
      // EIO (nothing is mapped at address 0): a read fault.
      {"source read fails", "",
       [](const std::string& dir) {
         std::filesystem::create_symlink("/proc/self/mem", dir + "/T.DBL");
       },
       161, "Runtime error 161 at 0011:0003.\r\n", "", kAfterNames},
      // A directory opens under Linux but is refused as a file to read.
      {"icon is a directory",
       ":FIRST\r\nkept\r\n:LOGO\r\n>4 0\r\n:LAST\r\nx\r\n",
       [](const std::string& dir) {
         std::filesystem::create_directory(dir + "/LOGO.ICN");
       },
       5, "Runtime error 005 at 0011:0007.\r\n", kFirstRecord,
       "Single line data item\r\nIcon LOGO\r\n"},
      // A kernel attribute file claims 4096 bytes and holds a few: the
      // block read of the icon comes back short.
      {"icon read short", ":FIRST\r\nkept\r\n:LOGO\r\n>4 0\r\n:LAST\r\nx\r\n",
       [](const std::string& dir) {
         std::filesystem::create_symlink(kShortAttributeFile,
                                         dir + "/LOGO.ICN");
       },
       100, "Runtime error 100 at 0011:0009.\r\n", kFirstRecord,
       "Single line data item\r\nIcon LOGO\r\n"},
      // Files whose size cannot be known in advance are refused at their
      // opening, without waiting for a FIFO's writer to write or close.
      {"icon is a FIFO", ":FIRST\r\nkept\r\n:LOGO\r\n>4 0\r\n:LAST\r\nx\r\n",
       [&](const std::string& dir) { fifo_with_writer(dir + "/LOGO.ICN"); }, 5,
       "Runtime error 005 at 0011:0007.\r\n", kFirstRecord,
       "Single line data item\r\nIcon LOGO\r\n"},
      {"icon is a device", ":FIRST\r\nkept\r\n:LOGO\r\n>4 0\r\n:LAST\r\nx\r\n",
       [](const std::string& dir) {
         std::filesystem::create_symlink("/dev/zero", dir + "/LOGO.ICN");
       },
       5, "Runtime error 005 at 0011:0007.\r\n", kFirstRecord,
       "Single line data item\r\nIcon LOGO\r\n"},
      {"source is a FIFO", "",
       [&](const std::string& dir) { fifo_with_writer(dir + "/T.DBL"); }, 5,
       "Runtime error 005 at 0010:0001.\r\n", "", kAfterNames},
      {"data file on a full disk", ":FIRST\r\nkept\r\n",
       [](const std::string& dir) {
         std::filesystem::create_symlink("/dev/full", dir + "/T.DBS");
       },
       101, "Runtime error 101 at 0011:0004.\r\n", "",
       "Single line data item\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.number == 100 && !std::filesystem::exists(kShortAttributeFile)) {
      continue;  // no such kernel attribute here
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      std::filesystem::remove_all(entry.path());
    }
    if (!c.source.empty()) Put("T.DBL", c.source);
    Put("T.IDX", "earlier index");
    c.arrange(dir_);
    session_ = test_support::PtySession{};
    EXPECT_EQ(Run("T"), c.number);
    EXPECT_EQ(session_.out, c.report);
    if (std::filesystem::is_symlink(Path("T.DBS"))) {
      EXPECT_EQ(std::filesystem::read_symlink(Path("T.DBS")), "/dev/full");
    } else {
      EXPECT_EQ(Get("T.DBS"), c.data);
    }
    EXPECT_EQ(Get("T.IDX"), "earlier index");
    EXPECT_TRUE(ScreenEndsWith(c.screen_tail)) << session_.screen;
    if (fifo_writer >= 0) close(fifo_writer);
    fifo_writer = -1;
  }
}

// A data or index file that is a symbolic link into a directory that does
// not exist: "path not found", as for the name the link holds.
TEST_F(DbcompFaults, LinkIntoAMissingDirectoryIsPathNotFound) {
  struct Case {
    const char* link;
    const char* typed;  // the base name, then Enter at the pauses reached
    const char* report;
  } cases[] = {
      {"T.DBS", "T\r", "Runtime error 003 at 0011:0001.\r\n"},
      {"T.IDX", "T\r\r", "Runtime error 003 at 0013:0001.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    for (const std::string& name : Files()) {
      std::filesystem::remove(Path(name));
    }
    Put("T.DBL", ":A\r\nx\r\n");
    std::filesystem::create_symlink("missing/target", Path(c.link));
    session_ = test_support::PtySession{};
    test_support::StartPty(session_, kProgram, dir_);
    ASSERT_TRUE(test_support::WaitForScreen(session_, test_support::kPrompt))
        << session_.screen;
    test_support::TypeKeys(session_, c.typed);
    EXPECT_EQ(test_support::FinishPty(session_), 3);
    EXPECT_EQ(session_.out, c.report);
  }
}

// The data file a FIFO whose reader is slow, the program stopped and
// continued all the while: a record write cut short by the signal goes on
// with the rest, and the reader gets every record whole.
TEST_F(DbcompFaults, DataWritesCutShortBySignalsAreCompleted) {
  std::string source;
  for (int r = 0; r < 12; ++r) {
    source += ":K" + std::to_string(r) + "\r\n>2 0\r\n";
    for (int l = 0; l < 45; ++l) source += std::string(200, 'a' + r) + "\r\n";
  }
  Put("T.DBL", source);
  test_support::StartPty(session_, kProgram, dir_);
  ASSERT_TRUE(test_support::WaitForScreen(session_, test_support::kPrompt))
      << session_.screen;
  test_support::TypeKeys(session_, "T\r\r\r");
  ASSERT_EQ(test_support::FinishPty(session_), 0) << session_.out;
  const std::string data = Get("T.DBS");  // a regular file: every record
  ASSERT_GT(data.size(), 100000u);

  std::filesystem::remove(Path("T.DBS"));
  ASSERT_EQ(mkfifo(Path("T.DBS").c_str(), 0644), 0);
  int reader = open(Path("T.DBS").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETFL, 0);
  session_ = test_support::PtySession{};
  test_support::StartPty(session_, kProgram, dir_);
  ASSERT_TRUE(test_support::WaitForScreen(session_, test_support::kPrompt))
      << session_.screen;
  test_support::TypeKeys(session_, "T\r\r\r");
  test_support::ExpectSlowReaderGetsAll(session_, reader, data);
}

// The disk fills up in the middle of the data file: the records before
// stay whole, the record that did not fit keeps what was stored of it, and
// the run ends with 101 before the index pass.
TEST_F(DbcompFaults, DiskFillingUpKeepsWhatWasWritten) {
  // Single-line items of 200 bytes: two fit in 512 bytes, the third is cut.
  std::string source, data;
  for (int r = 0; r < 4; ++r) {
    std::string line(191, static_cast<char>('a' + r));
    source += ":K" + std::to_string(r) + "\r\n" + line + "\r\n";
    data += std::string("\0\0\0\xC8\0\1\0\0", 8) + '\xBF' + line;
  }
  Put("T.DBL", source);
  Put("T.IDX", "earlier index");
  test_support::StartPty(
      session_, test_support::WithFileSizeLimit(dir_, kProgram, 1), dir_);
  ASSERT_TRUE(test_support::WaitForScreen(session_, test_support::kPrompt))
      << session_.screen;
  test_support::TypeKeys(session_, "T\r");
  EXPECT_EQ(test_support::FinishPty(session_), 101);
  EXPECT_EQ(session_.out, "Runtime error 101 at 0011:0004.\r\n");
  EXPECT_EQ(Get("T.DBS"), data.substr(0, 512));
  EXPECT_EQ(Get("T.IDX"), "earlier index");
  EXPECT_TRUE(ScreenEndsWith(std::string(kAfterNames) +
                             "Single line data item\r\n"
                             "Single line data item\r\n"
                             "Single line data item\r\n"))
      << session_.screen;
}

// A name that passes through a regular file as if it were a directory:
// path not found, before any file is created.
TEST_F(DbcompFaults, NameThroughAFileIsPathNotFound) {
  Put("F", "a regular file");
  EXPECT_EQ(Run("F/x"), 3);
  EXPECT_EQ(session_.out, "Runtime error 003 at 0010:0001.\r\n");
  EXPECT_TRUE(ScreenEndsWith("  Index    filename : F/x.IDX\r\n\r\n\r\n"));
  EXPECT_EQ(Files(), std::vector<std::string>{"F"});
}

// A directory that cannot be written: the data file cannot be created,
// access denied; the earlier index stays.
TEST_F(DbcompFaults, ReadOnlyDirectoryDeniesTheDataFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory";
  Put("T.DBL", ":FIRST\r\nkept\r\n");
  Put("T.IDX", "earlier index");
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  EXPECT_EQ(Run("T"), 5);
  EXPECT_EQ(session_.out, "Runtime error 005 at 0011:0001.\r\n");
  EXPECT_TRUE(ScreenEndsWith(kAfterNames));
  EXPECT_EQ(Files(), (std::vector<std::string>{"T.DBL", "T.IDX"}));
  EXPECT_EQ(Get("T.IDX"), "earlier index");
}

// Each heap block refused in turn, by a preloaded allocator that fails the
// nth request of one size: the work areas in the order KeyOffset, KeyHash,
// RecordBuffer end the run before the compile pass, with no output file;
// the sort's 8000-byte RangeStack ends it after the compile pass, the data
// file complete and the earlier index untouched.
TEST_F(DbcompFaults, EachHeapBlockRefusedIsError203) {
#if !defined(DBTOOLS_FAILING_MALLOC_PATH)
  GTEST_SKIP() << "the sanitizers' allocator cannot be replaced";
#else
  struct Case {
    const char* block;
    int size, nth;
    std::string report;
    std::vector<std::string> files;
    std::string screen_tail;
  } cases[] = {
      {"KeyOffset",
       60000,
       1,
       "Runtime error 203 at 0010:0011.\r\n",
       {"T.DBL", "T.IDX"},
       kAfterNames},
      {"KeyHash",
       60000,
       2,
       "Runtime error 203 at 0010:0012.\r\n",
       {"T.DBL", "T.IDX"},
       kAfterNames},
      {"RecordBuffer",
       16000,
       1,
       "Runtime error 203 at 0010:0013.\r\n",
       {"T.DBL", "T.IDX"},
       kAfterNames},
      {"RangeStack",
       8000,
       1,
       "Runtime error 203 at 0012:0001.\r\n",
       {"T.DBL", "T.DBS", "T.IDX"},
       "Single line data item\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    std::filesystem::remove(Path("T.DBS"));
    Put("T.DBL", ":FIRST\r\nkept\r\n");
    Put("T.IDX", "earlier index");
    test_support::PtyOptions options;
    options.environment = {
        std::string("LD_PRELOAD=") + DBTOOLS_FAILING_MALLOC_PATH,
        "FAILING_MALLOC_SIZE=" + std::to_string(c.size),
        "FAILING_MALLOC_NTH=" + std::to_string(c.nth)};
    session_ = test_support::PtySession{};
    test_support::StartPty(session_, kProgram, dir_, options);
    ASSERT_TRUE(test_support::WaitForScreen(session_, test_support::kPrompt))
        << session_.screen;
    test_support::TypeKeys(session_, "T\r");
    EXPECT_EQ(test_support::FinishPty(session_), 203);
    EXPECT_EQ(session_.out, c.report);
    EXPECT_TRUE(ScreenEndsWith(c.screen_tail)) << session_.screen;
    EXPECT_EQ(Files(), c.files);
    if (c.files.size() == 3) {
      EXPECT_EQ(Get("T.DBS"), kFirstRecord);
    }
    EXPECT_EQ(Get("T.IDX"), "earlier index");
  }
#endif
}

// Size of the address space of process `pid` in KB, from /proc.
long AddressSpaceKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string field;
  while (status >> field) {
    if (field == "VmSize:") {
      long kilobytes = 0;
      status >> kilobytes;
      return kilobytes;
    }
  }
  return 0;
}

// No memory for the work areas: error 203 once the source is open, before
// any output file exists. The address space is limited to what the program
// had when it waited at the prompt, measured in a first run.
TEST_F(DbcompFaults, NoMemoryForWorkAreas) {
#if defined(DBTOOLS_SANITIZED)
  GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#endif
  Put("T.DBL", ":A\r\nx\r\n");
  test_support::StartPty(session_, kProgram, dir_);
  ASSERT_TRUE(test_support::WaitForScreen(session_, test_support::kPrompt));
  long at_prompt = AddressSpaceKilobytes(session_.pid);
  ASSERT_GT(at_prompt, 0);
  test_support::TypeKeys(session_, "\x03");
  ASSERT_EQ(test_support::FinishPty(session_), 255);

  session_ = test_support::PtySession{};
  test_support::PtyOptions options;
  options.address_limit = (at_prompt + 16) * 1024;
  test_support::StartPty(session_, kProgram, dir_, options);
  ASSERT_TRUE(test_support::WaitForScreen(session_, test_support::kPrompt))
      << session_.screen;
  test_support::TypeKeys(session_, "T\r");
  EXPECT_EQ(test_support::FinishPty(session_), 203);
  EXPECT_EQ(session_.out.substr(0, 28), "Runtime error 203 at 0010:00");
  EXPECT_EQ(session_.screen, test_support::DialogueFor("T", "T"));
  EXPECT_EQ(Files(), std::vector<std::string>{"T.DBL"});
}

// The lowest descriptor number process `pid` has free: the one its next
// open would get.
int LowestFreeDescriptor(pid_t pid) {
  std::set<int> open_descriptors;
  std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    open_descriptors.insert(std::stoi(entry.path().filename().string()));
  }
  int lowest = 0;
  while (open_descriptors.count(lowest) != 0) ++lowest;
  return lowest;
}

// No free file handle: error 4 where the next file would be opened. The
// descriptors the program holds at the prompt are looked at in a first run.
TEST_F(DbcompFaults, NoFreeFileHandle) {
#if defined(DBTOOLS_SANITIZED)
  GTEST_SKIP() << "the address sanitizer opens files of its own at exit";
#endif
  Put("T.DBL", ":A\r\nx\r\n");
  test_support::StartPty(session_, kProgram, dir_);
  ASSERT_TRUE(test_support::WaitForScreen(session_, test_support::kPrompt));
  int lowest_free = LowestFreeDescriptor(session_.pid);
  test_support::TypeKeys(session_, "\x03");
  ASSERT_EQ(test_support::FinishPty(session_), 255);

  struct Case {
    int free_handles;
    std::string report;
    std::vector<std::string> files;
  } cases[] = {
      {0, "Runtime error 004 at 0010:0001.\r\n", {"T.DBL"}},  // the source
      {1, "Runtime error 004 at 0011:0001.\r\n", {"T.DBL"}},  // data file
      {2, "Runtime error 004 at 0011:0002.\r\n", {"T.DBL", "T.DBS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free_handles);
    std::filesystem::remove(Path("T.DBS"));
    session_ = test_support::PtySession{};
    test_support::PtyOptions options;
    options.nofile_limit = lowest_free + c.free_handles;
    test_support::StartPty(session_, kProgram, dir_, options);
    ASSERT_TRUE(test_support::WaitForScreen(session_, test_support::kPrompt))
        << session_.screen;
    test_support::TypeKeys(session_, "T\r");
    EXPECT_EQ(test_support::FinishPty(session_), 4) << session_.out;
    EXPECT_EQ(session_.out, c.report);
    EXPECT_EQ(Files(), c.files);
  }
}

// The index file cannot be created or written: the data file is
// complete, and no listing line is shown for a record not written.
TEST_F(DbcompFaults, IndexFileFails) {
  Put("FRUIT.DBL", test_support::kWorkedExample);
  Put("LOGO.ICN", test_support::LogoIcon());
  struct Case {
    const char* name;
    bool directory;  // else a symlink to /dev/full
    int number;
    std::string report;
  } cases[] = {
      {"a directory in its place", true, 5,
       "Runtime error 005 at 0013:0001.\r\n"},
      {"disk full", false, 101, "Runtime error 101 at 0013:0002.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Path("FRUIT.IDX"));
    if (c.directory) {
      std::filesystem::create_directory(Path("FRUIT.IDX"));
    } else {
      std::filesystem::create_symlink("/dev/full", Path("FRUIT.IDX"));
    }
    session_ = test_support::PtySession{};
    StartAndType("FRUIT");
    EnterAfter(test_support::kWorkedSort);
    EXPECT_EQ(test_support::FinishPty(session_), c.number);
    EXPECT_EQ(session_.out, c.report);
    EXPECT_EQ(Get("FRUIT.DBS"), test_support::WorkedExampleData());
    // The listing's two empty lines come before the file is created.
    std::string tail = std::string(test_support::kWorkedSort) + "\r\n\r\n\r\n";
    ASSERT_GE(session_.screen.size(), tail.size());
    EXPECT_EQ(session_.screen.substr(session_.screen.size() - tail.size()),
              tail);
  }
}

TEST_F(DbcompFaults, ReadOnlyIndexFileWhenNotRoot) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
  Put("FRUIT.DBL", test_support::kWorkedExample);
  Put("LOGO.ICN", test_support::LogoIcon());
  Put("FRUIT.IDX", "earlier index");
  chmod(Path("FRUIT.IDX").c_str(), 0444);
  StartAndType("FRUIT");
  EnterAfter(test_support::kWorkedSort);
  EXPECT_EQ(test_support::FinishPty(session_), 5);
  EXPECT_EQ(session_.out, "Runtime error 005 at 0013:0001.\r\n");
  EXPECT_EQ(Get("FRUIT.DBS"), test_support::WorkedExampleData());
  EXPECT_EQ(Get("FRUIT.IDX"), "earlier index");
}

TEST_F(DbcompFaults, DiskFullWhileWritingData) {
  Put("FRUIT.DBL", test_support::kWorkedExample);
  std::filesystem::create_symlink("/dev/full", Path("FRUIT.DBS"));
  StartAndType("FRUIT");
  EXPECT_EQ(test_support::FinishPty(session_), 101);
  EXPECT_EQ(session_.out, "Runtime error 101 at 0011:0004.\r\n");
  EXPECT_FALSE(test_support::FileExists(Path("FRUIT.IDX")));
  // The item line of the record comes before its write.
  EXPECT_EQ(session_.screen, test_support::DialogueFor("FRUIT", "FRUIT") +
                                 "Single line data item\r\n");
}

}  // namespace
