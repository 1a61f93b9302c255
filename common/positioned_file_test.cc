/*
 * Runs the positioned-file functions on real files, in a temporary directory that the test deletes
 * at its end, and WriteAll on a pipe. One PositionedFile goes through open, read or write, and
 * close, and is used again for the next open. Calls return 0 or an error code, while the number of
 * bytes read comes back separately in `done`.
 */
#include "common/positioned_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <filesystem>

#include "tests/support/temp_files.h"

namespace common {

namespace {

TEST(PositionedFileTest, ReadsAtAnOffsetAndStopsShortAtTheEnd) {
  std::string dir = test_support::MakeTempDir();
  test_support::WriteFileBytes(dir + "/f", "0123456789");
  PositionedFile file;
  ASSERT_EQ(OpenPositionedFile(dir + "/f", file), 0);
  EXPECT_EQ(file.size, 10u);
  char bytes[8];
  // Starts at a count no read here can give, so a ReadAt that leaves it unset is noticed.
  std::size_t done = 99;
  EXPECT_EQ(ReadAt(file, 3, bytes, 4, done), 0);
  EXPECT_EQ(std::string(bytes, done), "3456");
  // Only three of the ten bytes lie from offset 7 on, so asking for 8 gives 3 and still returns 0.
  EXPECT_EQ(ReadAt(file, 7, bytes, 8, done), 0);
  EXPECT_EQ(std::string(bytes, done), "789");
  EXPECT_EQ(ReadAt(file, 100, bytes, 8, done), 0);
  EXPECT_EQ(done, 0u);
  ClosePositionedFile(file);
  // The opening also takes the modification time, to the nanosecond.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/f").c_str(), times, 0), 0);
  ASSERT_EQ(OpenPositionedFile(dir + "/f", file), 0);
  // 1700000000 seconds times 10^9, plus 123456789 nanoseconds.
  EXPECT_EQ(file.modified_ns, 1700000000123456789);
  ClosePositionedFile(file);
  EXPECT_EQ(file.fd, -1);
  ClosePositionedFile(file);  // closing twice is harmless
  std::filesystem::remove_all(dir);
}

TEST(PositionedFileTest, RefusesWhatIsNoRegularFile) {
  std::string dir = test_support::MakeTempDir();
  PositionedFile file;
  EXPECT_EQ(OpenPositionedFile(dir + "/missing", file), ENOENT);
  EXPECT_EQ(OpenPositionedFile(dir, file), EISDIR);
  std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Nothing holds the other end, so a plain blocking open for reading would wait here for ever.
  EXPECT_EQ(OpenPositionedFile(fifo, file), kNotRegularFile);  // and no hang
  EXPECT_EQ(file.fd, -1);
  EXPECT_EQ(ErrorText(kNotRegularFile), "not a regular file");
  EXPECT_EQ(ErrorText(ENOENT), "No such file or directory");
  std::filesystem::remove_all(dir);
}

TEST(PositionedFileTest, AScratchFileIsWrittenAndReadBackAndLeavesNoName) {
  std::string dir = test_support::MakeTempDir();
  setenv("TMPDIR", dir.c_str(), 1);
  PositionedFile file;
  // The result is checked only after TMPDIR is unset: a failing ASSERT leaves the test at once and
  // would pass the variable on to later tests.
  int err = OpenScratchFile(file);
  unsetenv("TMPDIR");
  ASSERT_EQ(err, 0);
  // The tail goes first, so the second write must fill bytes 0 to 4 without moving or cutting off
  // "hello".
  EXPECT_EQ(WriteAt(file, 5, "hello", 5), 0);
  EXPECT_EQ(WriteAt(file, 0, "01234", 5), 0);
  char bytes[16];
  std::size_t done = 0;
  EXPECT_EQ(ReadAt(file, 0, bytes, sizeof bytes, done), 0);
  EXPECT_EQ(std::string(bytes, done), "01234hello");
  EXPECT_TRUE(std::filesystem::is_empty(dir));  // no name in the directory
  ClosePositionedFile(file);
  setenv("TMPDIR", (dir + "/missing").c_str(), 1);
  EXPECT_EQ(OpenScratchFile(file), ENOENT);
  unsetenv("TMPDIR");
  std::filesystem::remove_all(dir);
}

TEST(PositionedFileTest, WriteAllWritesEverything) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(WriteAll(fds[1], "hello", 5), 0);
  // With no writer left, reading an empty pipe returns 0 instead of waiting, so lost bytes fail
  // the test rather than hang it.
  close(fds[1]);
  char bytes[16];
  ssize_t n = read(fds[0], bytes, sizeof bytes);
  close(fds[0]);
  EXPECT_EQ(std::string(bytes, n > 0 ? static_cast<std::size_t>(n) : 0),
            "hello");
  EXPECT_EQ(WriteAll(-1, "x", 1), EBADF);
}

}  // namespace

}  // namespace common
