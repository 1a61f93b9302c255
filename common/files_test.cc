#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>

#include "tests/support/caught_failure.h"
#include "tests/support/temp_files.h"

namespace common {

namespace {

constexpr Site kTestSite{0x7777, 0x0002};

TEST(FilesTest, ErrnoMapsToTheErrorNumbers) {
  struct Case {
    int err;
    IoDirection direction;
    int number;
  } cases[] = {
      {ENOTDIR, kReading, 3},  {EMFILE, kReading, 4},   {ENFILE, kReading, 4},
      {EACCES, kWriting, 5},   {EPERM, kWriting, 5},    {EISDIR, kWriting, 5},
      {EROFS, kWriting, 150},  {ENOSPC, kWriting, 101}, {EDQUOT, kWriting, 101},
      {EFBIG, kWriting, 101},  {EIO, kReading, 161},    {EIO, kWriting, 160},
      {EINVAL, kReading, 162}, {ENOENT, kReading, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorNumberForErrno(c.err, c.direction), c.number) << c.err;
  }
}

TEST(FilesTest, AMissingNameIs2OnlyWhenItsDirectoryExists) {
  std::string dir = test_support::MakeTempDir();
  EXPECT_EQ(ErrorNumberForOpen(ENOENT, dir + "/missing"), 2);
  EXPECT_EQ(ErrorNumberForOpen(ENOENT, "missing-here"), 2);
  EXPECT_EQ(ErrorNumberForOpen(ENOENT, dir + "/no/missing"), 3);
}

// A symbolic link is judged by where it leads: into a directory that does
// not exist is "path not found", also through a chain of links and for a
// relative target, which is taken from the link's own directory.
TEST(FilesTest, AMissingLinkTargetIsJudgedByItsDirectory) {
  std::string dir = test_support::MakeTempDir();
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(symlink("no/x", (dir + "/into-missing").c_str()), 0);
  ASSERT_EQ(symlink("into-missing", (dir + "/chain").c_str()), 0);
  ASSERT_EQ(symlink("missing", (dir + "/sub/to-missing").c_str()), 0);
  ASSERT_EQ(symlink("sub/no/x", (dir + "/relative").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/none/x").c_str(), (dir + "/absolute").c_str()), 0);
  EXPECT_EQ(ErrorNumberForOpen(ENOENT, dir + "/into-missing"), 3);
  EXPECT_EQ(ErrorNumberForOpen(ENOENT, dir + "/chain"), 3);
  EXPECT_EQ(ErrorNumberForOpen(ENOENT, dir + "/relative"), 3);
  EXPECT_EQ(ErrorNumberForOpen(ENOENT, dir + "/absolute"), 3);
  EXPECT_EQ(ErrorNumberForOpen(ENOENT, dir + "/sub/to-missing"), 2);
}

// A file that cannot have a size known in advance is refused at once, a
// FIFO without waiting for its writer.
TEST(FilesTest, OnlyARegularFileOpensWithItsSize) {
  std::string dir = test_support::MakeTempDir();
  test_support::WriteFileBytes(dir + "/f", "12345");
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
  std::uint64_t size = 0;
  FileHandle file = OpenRegularFile(dir + "/f", kTestSite, size);
  EXPECT_EQ(size, 5u);
  CloseFile(file, kTestSite);
  for (std::string name : {dir + "/fifo", std::string("/dev/null"), dir}) {
    Failure failure = test_support::FailureOf(
        [&] { OpenRegularFile(name, kTestSite, size); });
    EXPECT_EQ(failure.number, 5) << name;
    EXPECT_TRUE(test_support::SameSite(failure.site, kTestSite)) << name;
  }
}

TEST(FilesTest, FailuresCarryTheirNumberAndSite) {
  std::string dir = test_support::MakeTempDir();
  auto number_of = [](auto&& body) {
    Failure failure = test_support::FailureOf(body);
    EXPECT_TRUE(test_support::SameSite(failure.site, kTestSite));
    return failure.number;
  };
  EXPECT_EQ(number_of([&] { CreateForWriting(dir + "/none/x", kTestSite); }),
            3);
  std::string read_only = dir + "/ro";
  test_support::WriteFileBytes(read_only, "x");
  chmod(read_only.c_str(), 0444);
  if (geteuid() != 0) {
    EXPECT_EQ(number_of([&] { CreateForWriting(read_only, kTestSite); }), 5);
  }
  EXPECT_EQ(number_of([&] { CreateForWriting(dir, kTestSite); }), 5);
  FileHandle full = CreateForWriting("/dev/full", kTestSite);
  EXPECT_EQ(number_of([&] { WriteBlock(full, "abc", 3, kTestSite); }), 101);
  FileHandle one = OpenForReading(read_only, kTestSite);
  char bytes[4];
  EXPECT_EQ(number_of([&] { ReadBlock(one, bytes, 4, kTestSite); }), 100);
  CloseFile(one, kTestSite);
  CloseFile(full, kTestSite);
}

// The command line's words: the file's name and what its errno says, or
// the error number's own words when there is no errno.
TEST(FilesTest, FailuresNameTheFileInWords) {
  std::string dir = test_support::MakeTempDir();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  Failure missing =
      test_support::FailureOf([] { OpenForReading("NONE", kTestSite); });
  EXPECT_EQ(missing.name, "NONE");
  EXPECT_EQ(missing.words, "No such file or directory");
  EXPECT_EQ(FailureMessage(missing, "dbcomp"),
            "dbcomp: NONE: No such file or directory\n");
  Failure no_name = RunTimeFailure(kHeapOverflow, kTestSite);
  EXPECT_EQ(FailureMessage(no_name, "dbcomp"), "dbcomp: Out of memory\n");
}

TEST(FilesTest, ANameIsSignificantUpTo79Characters) {
  std::string dir = test_support::MakeTempDir();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::string name(79, 'n');
  FileHandle file = CreateForWriting(name + "IGNORED", kTestSite);
  CloseFile(file, kTestSite);
  EXPECT_TRUE(test_support::FileExists(dir + "/" + name));
  EXPECT_FALSE(test_support::FileExists(dir + "/" + name + "IGNORED"));
}

// The sticky directory's rule: in a directory with the sticky bit only the
// file's owner, the directory's owner or the superuser may replace a file.
TEST(FilesTest, StickyRuleAllowsOwnersAndTheSuperuser) {
  struct Case {
    bool sticky;
    std::uint32_t directory_owner, file_owner, user;
    bool allowed;
  } cases[] = {
      {false, 0, 0, 1000, true},    {true, 0, 0, 1000, false},
      {true, 0, 1000, 1000, true},  {true, 1000, 0, 1000, true},
      {true, 0, 2000, 1000, false}, {true, 2000, 2000, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        StickyRuleAllows(c.sticky, c.directory_owner, c.file_owner, c.user),
        c.allowed)
        << c.sticky << " " << c.directory_owner << " " << c.file_owner << " "
        << c.user;
  }
}

// What a rename over a name needs is checked beforehand: a directory
// there is error 5; a missing name or a file that may be replaced is fine.
TEST(FilesTest, ReplaceableNamesAreCheckedBeforehand) {
  test_support::TempDirectory dir;
  test_support::WriteFileBytes(dir.File("file"), "x");
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
  CheckReplaceable(dir.File("file"), kTestSite);
  CheckReplaceable(dir.File("missing"), kTestSite);
  Failure failure = test_support::FailureOf(
      [&] { CheckReplaceable(dir.File("sub"), kTestSite); });
  EXPECT_EQ(failure.number, 5);
  EXPECT_EQ(failure.words, "Is a directory");
}

// A new file has no name until it is complete, then the one it was made
// for: a link planted under that name is replaced, never followed. It
// takes the mode of the file it replaces.
TEST(FilesTest, NewFileGetsItsNameOnlyWhenComplete) {
  test_support::TempDirectory dir;
  const std::string name = dir.File("T.DBS.new");
  test_support::WriteFileBytes(dir.File("T.DBS"), "earlier");
  ASSERT_EQ(chmod(dir.File("T.DBS").c_str(), 0604), 0);
  ASSERT_EQ(symlink("victim", name.c_str()), 0);
  FileHandle file =
      CreateNewFileFor(name, PermissionsOfName(dir.File("T.DBS")), kTestSite);
  WriteBlock(file, "new", 3, kTestSite);
  // Unnamed where the file system allows: the planted link is still there.
  EXPECT_EQ(NameIsRegularFile(name), !file.unnamed);
  NameNewFile(file, kTestSite);
  SyncFile(file, kTestSite);
  CloseFile(file, kTestSite);
  EXPECT_FALSE(test_support::FileExists(dir.File("victim")));
  EXPECT_TRUE(NameIsRegularFile(name));
  EXPECT_EQ(test_support::ReadFileBytes(name), "new");
  struct stat info;
  ASSERT_EQ(stat(name.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
}

// The lock file is opened read-only and never through a link: a link
// under its name, even to a missing file, fails without making a file,
// and a FIFO is refused at once instead of waited for.
TEST(FilesTest, LockFileFollowsNoLinkAndWaitsForNoFifo) {
  test_support::TempDirectory dir;
  ASSERT_EQ(symlink("victim", dir.File("link.LCK").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.File("fifo.LCK").c_str(), 0644), 0);
  Failure link = test_support::FailureOf(
      [&] { LockFile(dir.File("link.LCK"), kTestSite); });
  EXPECT_EQ(link.number, 162);
  EXPECT_FALSE(test_support::FileExists(dir.File("victim")));
  Failure fifo = test_support::FailureOf(
      [&] { LockFile(dir.File("fifo.LCK"), kTestSite); });
  EXPECT_EQ(fifo.number, 5);
  FileHandle lock = LockFile(dir.File("T.LCK"), kTestSite);
  EXPECT_TRUE(NameIsRegularFile(dir.File("T.LCK")));
  CloseFile(lock, kTestSite);
}

TEST(FilesTest, ReportLineFormat) {
  char report[40];
  int n = FormatErrorReport(2, Site{0x0003, 0x00AF}, report);
  EXPECT_EQ(std::string(report, static_cast<std::size_t>(n)),
            "Runtime error 002 at 0003:00AF.\r\n");
  n = FormatErrorReport(203, Site{0xBEEF, 0x0010}, report);
  EXPECT_EQ(std::string(report, static_cast<std::size_t>(n)),
            "Runtime error 203 at BEEF:0010.\r\n");
}

}  // namespace

}  // namespace common
