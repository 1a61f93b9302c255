// Faults injected into whole runs of ljprint: the error number, report
// line and exit code, the screen as far as the run got, and what the
// printer received: a failure sends no PrinterRestore.
//
// A text that the typed name does not find (2, 3) is tested with ljprint's
// other whole runs, in ljprint/ljprint_e2e_test.cc.
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/directory_fixture.h"
#include "tests/support/printer_stream.h"

namespace {

constexpr char kProgram[] = DBTOOLS_LJPRINT_PATH;
constexpr char kPrompt[] = "Source file name : ";
const std::string kClear = "\x1b[2J\x1b[H";

class LjprintFaults : public test_support::DirectoryTest {
 protected:
  int Run(const std::string& name,
          const test_support::PtyOptions& options = {}) {
    test_support::StartPty(session_, kProgram, dir_, options);
    EXPECT_TRUE(test_support::WaitForScreen(session_, kPrompt))
        << session_.screen;
    test_support::TypeKeys(session_, name + "\r");
    return test_support::FinishPty(session_);
  }
  // The screen's end once "Printing ... " is shown for `name`.
  static std::string AfterPrinting(const std::string& name) {
    return kPrompt + name + "\r\n\r\nPrinting ... \r\n\r\n";
  }
};

// The text cannot be read or opened: the printer holds the 16 bytes of
// PrinterSetup and nothing else.
TEST_F(LjprintFaults, TextThatFailsStopsAfterTheSetup) {
  struct Case {
    const char* name;
    std::string typed;
    int number;
    std::string report;
  } cases[] = {
      // /proc/self/mem opens for reading and fails the first read with
      // EIO (nothing is mapped at address 0): a read fault.
      {"read fails", "MEM", 161, "Runtime error 161 at 0020:0003.\r\n"},
      // A directory opens under Linux but is refused as a file to read.
      {"a directory", "DIR", 5, "Runtime error 005 at 0020:0002.\r\n"},
      // "FILE" is a regular file: ENOTDIR, path not found.
      {"name through a file", "FILE/x", 3,
       "Runtime error 003 at 0020:0002.\r\n"},
  };
  ASSERT_TRUE(std::filesystem::create_directory(Path("DIR")));
  std::filesystem::create_symlink("/proc/self/mem", Path("MEM"));
  Put("FILE", "a regular file\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path("LPT1"));
    session_ = test_support::PtySession{};
    EXPECT_EQ(Run(c.typed), c.number);
    EXPECT_EQ(session_.out, c.report);
    EXPECT_TRUE(ScreenEndsWith(AfterPrinting(c.typed))) << session_.screen;
    EXPECT_EQ(Get("LPT1"), test_support::kSetup);
  }
}

// No free file handle for the text once the printer is open. (The printer
// itself cannot be starved this way: the dynamic loader needs the same
// first free descriptor to start the program at all.)
TEST_F(LjprintFaults, NoFreeFileHandle) {
  Put("T.TXT", "line\r\n");
  test_support::StartPty(session_, kProgram, dir_);
  ASSERT_TRUE(test_support::WaitForScreen(session_, kPrompt));
  int in_use = test_support::DescriptorsInUse(session_.pid);
  test_support::TypeKeys(session_, "\x03");
  ASSERT_EQ(test_support::FinishPty(session_), 255);

  // Every descriptor in use at the prompt, and none for the text.
  session_ = test_support::PtySession{};
  test_support::PtyOptions options;
  options.nofile_limit = in_use;
  // In a sanitized build the leak check at exit needs descriptors of its
  // own; without it the program ends as it would unsanitized.
  options.environment = {"ASAN_OPTIONS=detect_leaks=0"};
  EXPECT_EQ(Run("T.TXT", options), 4) << session_.out;
  EXPECT_EQ(session_.out, "Runtime error 004 at 0020:0002.\r\n");
  EXPECT_TRUE(ScreenEndsWith(AfterPrinting("T.TXT")));
  EXPECT_EQ(Get("LPT1"), test_support::kSetup);
}

// The printer on a full disk: its first write, the set-up, fails.
TEST_F(LjprintFaults, FailingPrinterStopsAtTheFirstWrite) {
  Put("text", "one\r\n");
  ASSERT_EQ(symlink("/dev/full", Path("LPT1").c_str()), 0);
  EXPECT_EQ(Run("text"), 159);
  EXPECT_EQ(session_.out, "Runtime error 159 at 0022:0001.\r\n");
  EXPECT_EQ(session_.screen, test_support::DialogueToPrinting("text"));
}

// LPT1 a directory: refused at its opening, right after the clear.
TEST_F(LjprintFaults, PrinterThatCannotBeOpenedIsReportedAfterClearing) {
  ASSERT_EQ(mkdir(Path("LPT1").c_str(), 0700), 0);
  test_support::StartPty(session_, kProgram, dir_);
  EXPECT_EQ(test_support::FinishPty(session_), 5);
  EXPECT_EQ(session_.screen, kClear);
  EXPECT_EQ(session_.out, "Runtime error 005 at 0020:0001.\r\n");
}

// LPT1 a file on a disk that fills up: the printer keeps what was stored,
// the write that did not fit whole is a write fault, and no PrinterRestore
// follows.
TEST_F(LjprintFaults, PrinterFileFillingUpStopsTheRun) {
  std::string text, stream = test_support::kSetup + std::string(120, ' ') +
                             "PAGE    1\r\n" + "\r\n\r\n";
  for (int l = 0; l < 30; ++l) {
    text += "line\r\n";
    stream += std::string(20, ' ') + "line\r\n";
  }
  Put("T.TXT", text);
  test_support::StartPty(
      session_, test_support::WithFileSizeLimit(dir_, kProgram, 1), dir_);
  ASSERT_TRUE(test_support::WaitForScreen(session_, kPrompt))
      << session_.screen;
  test_support::TypeKeys(session_, "T.TXT\r");
  // 151 bytes of set-up and header area, then 13 body lines of 26 bytes;
  // the 14th is cut at byte 512.
  EXPECT_EQ(test_support::FinishPty(session_), 160);
  EXPECT_EQ(session_.out, "Runtime error 160 at 0021:0004.\r\n");
  EXPECT_EQ(Get("LPT1"), stream.substr(0, 512));
  EXPECT_TRUE(ScreenEndsWith(AfterPrinting("T.TXT")));
}

// A printer device that reports EIO: LPT1 is the slave of a pseudo-
// terminal whose master goes away once the program has opened it, so
// the first write fails as a write fault.
TEST_F(LjprintFaults, DeviceReportingAnIoErrorIsAWriteFault) {
  int master = -1, slave = -1;
  char slave_name[128];
  ASSERT_EQ(openpty(&master, &slave, slave_name, nullptr, nullptr), 0);
  ASSERT_EQ(symlink(slave_name, Path("LPT1").c_str()), 0);
  Put("T.TXT", "line\r\n");
  test_support::StartPty(session_, kProgram, dir_);
  ASSERT_TRUE(test_support::WaitForScreen(session_, kPrompt))
      << session_.screen;
  close(slave);
  close(master);  // the device is gone: writes to it fail with EIO
  test_support::TypeKeys(session_, "T.TXT\r");
  EXPECT_EQ(test_support::FinishPty(session_), 160);
  EXPECT_EQ(session_.out, "Runtime error 160 at 0022:0001.\r\n");
  EXPECT_TRUE(ScreenEndsWith(AfterPrinting("T.TXT")));
}

TEST_F(LjprintFaults, ReadOnlyDirectoryDeniesThePrinter) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory";
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  test_support::StartPty(session_, kProgram, dir_);
  EXPECT_EQ(test_support::FinishPty(session_), 5);
  EXPECT_EQ(session_.screen, kClear);
  EXPECT_EQ(session_.out, "Runtime error 005 at 0020:0001.\r\n");
  EXPECT_FALSE(test_support::FileExists(Path("LPT1")));
}

// LPT1 a terminal device whose reader is slow, the program stopped and
// continued all the while: a write cut short by the signal goes on with
// the rest, so the device receives the whole stream and the run succeeds.
TEST_F(LjprintFaults, PrinterWritesCutShortBySignalsAreCompleted) {
  std::string text;
  for (int l = 0; l < 600; ++l) text += std::string(200, 'a' + l % 26) + "\r\n";
  Put("T.TXT", text);
  EXPECT_EQ(Run("T.TXT"), 0);  // LPT1 a regular file: the whole stream
  const std::string stream = Get("LPT1");
  std::filesystem::remove(Path("LPT1"));

  int master = -1, slave = -1;
  char slave_name[128];
  ASSERT_EQ(openpty(&master, &slave, slave_name, nullptr, nullptr), 0);
  ASSERT_EQ(symlink(slave_name, Path("LPT1").c_str()), 0);
  session_ = test_support::PtySession{};
  test_support::StartPty(session_, kProgram, dir_);
  ASSERT_TRUE(test_support::WaitForScreen(session_, kPrompt))
      << session_.screen;
  close(slave);  // the program holds it now; its end gives EIO on the master
  test_support::TypeKeys(session_, "T.TXT\r");
  test_support::ExpectSlowReaderGetsAll(session_, master, stream);
  EXPECT_TRUE(ScreenEndsWith("\r\nFinished.\r\n")) << session_.screen;
}

// LPT1 a symbolic link into a directory that does not exist: "path not
// found", reported right after the screen is cleared.
TEST_F(LjprintFaults, PrinterLinkIntoAMissingDirectoryIsPathNotFound) {
  std::filesystem::create_symlink("missing/printer", Path("LPT1"));
  test_support::StartPty(session_, kProgram, dir_);
  EXPECT_EQ(test_support::FinishPty(session_), 3);
  EXPECT_EQ(session_.screen, kClear);
  EXPECT_EQ(session_.out, "Runtime error 003 at 0020:0001.\r\n");
}

}  // namespace
