// File operations of the platform layer. Every failure throws a Failure
// carrying the caller's Site.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/run_error.h"
#include "common/short_string.h"

namespace common {

// A file name is significant up to its first 79 characters.
constexpr std::size_t kSignificantNameLength = 79;

// Whether a failing operation read or wrote, for the device error numbers.
enum IoDirection { kReading, kWriting };

// The identity of a file: its device and inode.
struct FileId {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool regular = false;  // a regular file, not a device, FIFO or directory
  bool character_device = false;  // a terminal, a printer port
};

// An open file; -1 when closed. The name is kept for failure reports.
struct FileHandle {
  int fd = -1;
  ShortString<kSignificantNameLength> name;
  // A regular file, as its opening found: a read never waits, so none
  // needs the wait that lets Ctrl-Break end it.
  bool regular = false;
  // The identity of a regular file, as its opening found it.
  FileId id;
  // Created without a name (O_TMPFILE): it gets `name` from NameNewFile
  // and is gone if the run ends before.
  bool unnamed = false;
};

// What a new file takes over from the file it replaces.
struct FilePermissions {
  bool known = false;       // a regular file was there (not a link)
  std::uint32_t mode = 0;   // its permission bits
  std::uint32_t group = 0;  // its group
};

// Makes sure descriptors 0, 1 and 2 are open, on /dev/null where the
// program was started without one; called first in every main. Each such
// stand-in is open for the other direction only, so that using the stream
// fails as the closed descriptor would (EBADF), and no file the run opens
// can take a standard stream's number.
void OpenStandardDescriptors();

// Error number for an errno that is not about a name (read, write, close).
int ErrorNumberForErrno(int err, IoDirection direction);

// Error number for an errno from opening or creating `name`: a missing file
// is 2 when its directory exists, else 3.
int ErrorNumberForOpen(int err, std::string_view name);

// open(2) of `path` (0666 when it creates), retried when a signal cuts
// it short; Ctrl-Break pressed while it waits (a FIFO without its other
// end) ends the run. Returns the descriptor, or -1 with errno set.
int OpenWaiting(const char* path, int flags);

// Opens an existing file for reading (a FIFO waits for its writer).
FileHandle OpenForReading(std::string_view name, Site site);

// Opens an existing regular file for reading and gives its size; anything
// whose size cannot be known in advance (a directory, FIFO, device or
// socket) is error 5, refused at once.
FileHandle OpenRegularFile(std::string_view name, Site site,
                           std::uint64_t& size);

// OpenRegularFile for a name that may be missing: false, with nothing
// opened, when there is no file of that name (not even a dangling link).
bool OpenRegularFileIfThere(std::string_view name, Site site,
                            std::uint64_t& size, FileHandle& file);

// Creates a file for writing, or empties an existing one.
FileHandle CreateForWriting(std::string_view name, Site site);

// Reads exactly `count` bytes; fewer is error 100.
void ReadBlock(const FileHandle& file, void* bytes, std::size_t count,
               Site site);

// Reads up to `count` bytes; returns the number read, 0 at the end.
// Ctrl-Break pressed while the read waits ends the run.
std::size_t ReadSome(const FileHandle& file, void* bytes, std::size_t count,
                     Site site);

// Writes `count` bytes: one write(2), continued while a signal or a slow
// device cuts it short; a write that stores nothing is error 101.
void WriteBlock(const FileHandle& file, const void* bytes, std::size_t count,
                Site site);

// Writes a message of a command-line run to standard output or, when
// `to_errors`, to standard error, continued when cut short. A failure is
// not reported: there is nowhere left to report it.
void WriteMessage(std::string_view text, bool to_errors);

// Closes the file.
void CloseFile(FileHandle& file, Site site);

// Creates a file that must not exist yet, for writing.
FileHandle CreateNewFile(std::string_view name, Site site);

// Ends the run with error 5 when the existing file `name` may not be
// written; a missing file is fine.
void CheckWritable(std::string_view name, Site site);

// Ends the run with the error a rename over `name` would meet, checked
// beforehand: the directory not writable (5, 150 read-only), `name` a
// directory (5), in a sticky directory a file of another user (5), a file
// marked immutable or append-only (5). A missing `name` is fine.
void CheckReplaceable(std::string_view name, Site site);

// The sticky directory's rule: whether user `user` may remove or replace
// a file of `file_owner` in a directory of `directory_owner` whose sticky
// bit is `sticky`. The superuser may.
bool StickyRuleAllows(bool sticky, std::uint32_t directory_owner,
                      std::uint32_t file_owner, std::uint32_t user);

// Opens (creating it when missing) the lock file `name`, read-only and
// never through a symbolic link, and waits until this run holds its
// exclusive lock, which lasts until the run ends. A lock file that another
// run removed while this one waited is left for the one under the name.
FileHandle LockFile(std::string_view name, Site site);

// The permissions of the regular file `name` (a symbolic link is not
// looked through: a link is replaced, not its target); not known when
// there is none.
FilePermissions PermissionsOfName(std::string_view name);

// Creates for writing the new file that will be `name` once complete. It
// is made without a name in `name`'s directory where the file system can
// (O_TMPFILE); elsewhere under `name` itself, created exclusively and never
// through a link (anything found under the name is removed first). It
// takes the mode and, where this user may give it, the group of `taken`;
// without them the mode a created file gets.
FileHandle CreateNewFileFor(std::string_view name, const FilePermissions& taken,
                            Site site);

// Gives the complete file of CreateNewFileFor its name, when it has none
// yet; a name in the way (left by another run) is removed first.
void NameNewFile(FileHandle& file, Site site);

// Starts writing the complete `file` to the disk without waiting for it,
// so that a SyncFile at the end finds most of it written. A failure is
// left to that SyncFile, which reports it.
void StartWriteback(const FileHandle& file);

// Forces the content written through `file` to the disk.
void SyncFile(const FileHandle& file, Site site);

// Forces the entries of the directory that holds `name` to the disk.
void SyncDirectoryOf(std::string_view name, Site site);

// Renames `from` to `to` in one step, replacing a file named `to`.
void RenameFile(std::string_view from, std::string_view to, Site site);

// Removes the file `name` when it exists; anything else is left alone.
void RemoveFile(std::string_view name);

// Removes the file `name` when it exists; a failure ends the run.
void RemoveExistingFile(std::string_view name, Site site);

// Whether a directory entry `name` exists (a link is not followed).
bool NameExists(std::string_view name);

// Whether `name` is a regular file itself, not a link to one or anything
// else.
bool NameIsRegularFile(std::string_view name);

// Identity of the file `name` leads to (symbolic links followed); not
// existing when it cannot be found.
FileId IdOfName(std::string_view name);

// Identity of an open file (a regular file's, as its opening found it).
FileId IdOfFile(const FileHandle& file);

// Identity of the file open on `fd`.
FileId IdOfDescriptor(int fd);

// Whether both exist and are one file.
bool SameFile(const FileId& a, const FileId& b);

// Takes a heap block of `size` bytes; error 203 when there is none.
void* AllocateBlock(std::size_t size, Site site);

// Gives a block of AllocateBlock back.
void ReleaseBlock(void* block);

}  // namespace common
