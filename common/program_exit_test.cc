#include "common/program_exit.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "common/temporary_files.h"
#include "tests/support/temp_files.h"

namespace {

// Every way out removes the registered temporary files: a normal end with
// its code, Ctrl-C with 255, and termination by the signal itself.
TEST(ProgramExitTest, EveryWayOutRemovesTheTemporaryFiles) {
  TempDirectory dir;
  const std::string name = dir.File("T.$$$");
  WriteFileBytes(name, "partial");
  EXPECT_EXIT(
      {
        AddTemporaryFile(name);
        ExitProgram(7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_FALSE(FileExists(name));

  WriteFileBytes(name, "partial");
  EXPECT_EXIT(
      {
        AddTemporaryFile(name);
        InstallRemovalHandlers();
        raise(SIGINT);
      },
      ::testing::ExitedWithCode(kBreakExitCode), "");
  EXPECT_FALSE(FileExists(name));

  WriteFileBytes(name, "partial");
  EXPECT_EXIT(
      {
        AddTemporaryFile(name);
        InstallRemovalHandlers();
        raise(SIGTERM);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_FALSE(FileExists(name));
}

// Files renamed into place are forgotten: the way out leaves them.
TEST(ProgramExitTest, ForgottenFilesStay) {
  TempDirectory dir;
  const std::string name = dir.File("T.DBS");
  WriteFileBytes(name, "complete");
  EXPECT_EXIT(
      {
        AddTemporaryFile(name);
        ForgetTemporaryFiles();
        ExitProgram(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFileBytes(name), "complete");
}

}  // namespace
