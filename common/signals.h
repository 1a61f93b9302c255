// Every signal handler of the programs, and the two policies (see
// doc/platform.md, "Signals"). The dialogue's handlers only note Ctrl-Break
// (SIGINT) for the console to act on, keep the terminal modes across a
// stop, and end the run by a termination signal with the modes restored.
// On the command line Ctrl-Break ends the run in the handler: the modes
// restored, the temporary files removed, exit code 255.
#pragma once

#include <cstddef>
#include <string>

namespace common {

// The dialogue's policy: SIGINT sets the break flag and wakes a waiting
// poll(2) through the wake-up pipe; SIGTSTP restores the terminal modes
// and stops, SIGCONT gives the modes back and asks for a redraw; SIGTERM
// and SIGHUP restore the modes and end the run by the signal; SIGQUIT and
// SIGPIPE are ignored.
void InstallDialogueSignals();

// The command line's policy: SIGINT restores the terminal modes, removes
// the temporary files and ends the run with exit code 255; SIGTERM,
// SIGHUP and SIGQUIT do the same and end it by the signal; SIGPIPE is
// ignored.
void InstallCommandLineSignals();

// Holds back the signals that end a command-line run until it ends: the
// renames that put the new files in place must all happen or none.
void HoldRemovalSignals();

// A write past the file-size limit (ulimit -f) fails with EFBIG, reported
// like a full disk, instead of killing the program by SIGXFSZ.
void IgnoreFileSizeSignal();

// A fault in reading the `size` bytes mapped at `start` (SIGBUS: the file
// cut shorter under the mapping by another program, or a read error of its
// disk) ends the run: the line `message` on standard error, then exit code
// `exit_code`. Two ranges at most are watched at a time.
void EndRunOnFaultIn(const void* start, std::size_t size, std::string message,
                     int exit_code);

// The range mapped at `start` is no longer watched (it is being unmapped).
void StopWatchingFaultsIn(const void* start);

// Whether Ctrl-Break has been pressed and not yet acted on.
bool BreakPending();

// Ctrl-Break has been acted on.
void ClearBreak();

// A descriptor that becomes readable when Ctrl-Break is pressed, for a
// poll(2) that must wake up even when the signal came just before it
// began; -1 without one (poll passes over it).
int BreakWakeFd();

// Whether the program was continued after a stop since ClearResume.
bool ResumePending();

// The continuation has been acted on (or needs nothing).
void ClearResume();

}  // namespace common
