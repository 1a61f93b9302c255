// Temporary files that every way out of a run removes (see
// program_exit.h): a normal exit, a failure, Ctrl-C, termination and
// hang-up. They hold new output that is
// renamed into place only when it is complete, so an interrupted run
// leaves the earlier files as they were.
#pragma once

#include <string_view>

namespace common {

// Most temporary files a run registers.
constexpr int kMaxTemporaryFiles = 4;

// Registers `name` (at most 79 characters) before the file is created.
void AddTemporaryFile(std::string_view name);

// The registered files have been renamed into place: nothing is removed.
void ForgetTemporaryFiles();

// How many files are registered, for ForgetTemporaryFilesAfter.
int CountTemporaryFiles();

// Forgets the files registered after the first `count`; those stay.
void ForgetTemporaryFilesAfter(int count);

// Removes the registered files that exist, the last registered first (a
// later file may mean something only while an earlier one is there); safe
// in a signal handler.
void RemoveTemporaryFiles();

}  // namespace common
