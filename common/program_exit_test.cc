#include "common/program_exit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "common/temporary_files.h"
#include "tests/support/temp_files.h"

namespace common {

namespace {

// The normal way out removes the registered temporary files and ends with
// its code (the signals' ways out: signals_test.cc).
TEST(ProgramExitTest, TheWayOutRemovesTheTemporaryFiles) {
  test_support::TempDirectory dir;
  const std::string name = dir.File("T.$$$");
  test_support::WriteFileBytes(name, "partial");
  EXPECT_EXIT(
      {
        AddTemporaryFile(name);
        ExitProgram(7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_FALSE(test_support::FileExists(name));
}

// Files renamed into place are forgotten: the way out leaves them.
TEST(ProgramExitTest, ForgottenFilesStay) {
  test_support::TempDirectory dir;
  const std::string name = dir.File("T.DBS");
  test_support::WriteFileBytes(name, "complete");
  EXPECT_EXIT(
      {
        AddTemporaryFile(name);
        ForgetTemporaryFiles();
        ExitProgram(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(test_support::ReadFileBytes(name), "complete");
}

// The catch of each program's main: the report in its form, then the exit
// with the failure's number.
TEST(ProgramExitTest, AFailureIsReportedAndEndsTheRunWithItsNumber) {
  const Site site{0x0010, 0x0001};
  EXPECT_EXIT(EndWithFailure(FileFailure(2, site, "T.DBL", ENOENT), "dbcomp"),
              ::testing::ExitedWithCode(2),
              "^dbcomp: T.DBL: No such file or directory\n$");
  EXPECT_EXIT(EndWithFailure(ReportedFailure(1), "dbcomp"),
              ::testing::ExitedWithCode(1), "^$");
}

}  // namespace

}  // namespace common
