// Temporary files that every way out of a run removes: a normal exit, a
// failure, Ctrl-C, termination and hang-up. They hold new output that is
// renamed into place only when it is complete, so an interrupted run
// leaves the earlier files as they were.
#pragma once

#include <string_view>

// Most temporary files a run registers.
constexpr int kMaxTemporaryFiles = 4;

// Registers `name` (at most 79 characters) before the file is created.
void AddTemporaryFile(std::string_view name);

// The registered files have been renamed into place: nothing is removed.
void ForgetTemporaryFiles();

// Removes the registered files that exist; safe in a signal handler.
void RemoveTemporaryFiles();

// Ctrl-C (SIGINT) restores the terminal modes, removes the temporary files
// and ends the run with exit code 255; SIGTERM, SIGHUP and SIGQUIT do the
// same and end it by the signal. For runs without the console dialogue.
void InstallRemovalHandlers();

// Holds back those signals until the run ends: the renames that put the
// new files in place must all happen or none.
void HoldRemovalSignals();
