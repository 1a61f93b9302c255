#include "common/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <string>

#include "common/program_exit.h"
#include "common/temporary_files.h"
#include "tests/support/temp_files.h"

namespace common {

namespace {

// On the command line every ending signal removes the registered temporary
// files: Ctrl-C ends the run with 255, the others by the signal itself.
TEST(SignalsTest, CommandLineSignalsRemoveTheTemporaryFiles) {
  test_support::TempDirectory dir;
  const std::string name = dir.File("T.$$$");
  test_support::WriteFileBytes(name, "partial");
  EXPECT_EXIT(
      {
        AddTemporaryFile(name);
        InstallCommandLineSignals();
        raise(SIGINT);
      },
      ::testing::ExitedWithCode(kBreakExitCode), "");
  EXPECT_FALSE(test_support::FileExists(name));
  for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) {
    test_support::WriteFileBytes(name, "partial");
    EXPECT_EXIT(
        {
          AddTemporaryFile(name);
          InstallCommandLineSignals();
          raise(signal_number);
        },
        ::testing::KilledBySignal(signal_number), "")
        << signal_number;
    EXPECT_FALSE(test_support::FileExists(name)) << signal_number;
  }
}

// In the dialogue Ctrl-C only notes the break, for the next console
// operation, and makes the wake-up descriptor readable; a continuation is
// noted for the redraw; a quit signal is ignored.
TEST(SignalsTest, DialogueSignalsAreNotedForTheConsole) {
  InstallDialogueSignals();
  ASSERT_FALSE(BreakPending());
  raise(SIGINT);
  EXPECT_TRUE(BreakPending());
  pollfd wake = {BreakWakeFd(), POLLIN, 0};
  EXPECT_EQ(poll(&wake, 1, 0), 1);
  ClearBreak();
  EXPECT_FALSE(BreakPending());

  ClearResume();
  raise(SIGCONT);
  EXPECT_TRUE(ResumePending());
  ClearResume();
  EXPECT_FALSE(ResumePending());

  raise(SIGQUIT);  // still running
  SUCCEED();
}

// A termination signal ends the dialogue by the signal itself.
TEST(SignalsTest, DialogueEndsByATerminationSignal) {
  for (int signal_number : {SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          InstallDialogueSignals();
          raise(signal_number);
        },
        ::testing::KilledBySignal(signal_number), "")
        << signal_number;
  }
}

}  // namespace

}  // namespace common
