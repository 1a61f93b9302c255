// File operations of the platform layer. Every failure ends the run with
// the run-time error report at the caller's Site.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/run_error.h"
#include "common/short_string.h"

// A file name is significant up to its first 79 characters.
constexpr std::size_t kSignificantNameLength = 79;

// Whether a failing operation read or wrote, for the device error numbers.
enum IoDirection { kReading, kWriting };

// An open file; -1 when closed. The name is kept for failure reports.
struct FileHandle {
  int fd = -1;
  ShortString<kSignificantNameLength> name;
};

// Error number for an errno that is not about a name (read, write, close).
int ErrorNumberForErrno(int err, IoDirection direction);

// Error number for an errno from opening or creating `name`: a missing file
// is 2 when its directory exists, else 3.
int ErrorNumberForOpen(int err, std::string_view name);

// Opens an existing file for reading.
FileHandle OpenForReading(std::string_view name, Site site);

// Creates a file for writing, or empties an existing one.
FileHandle CreateForWriting(std::string_view name, Site site);

// Size of an open file in bytes.
std::uint64_t FileSize(FileHandle file, Site site);

// Reads exactly `count` bytes; fewer is error 100.
void ReadBlock(FileHandle file, void* bytes, std::size_t count, Site site);

// Reads up to `count` bytes; returns the number read, 0 at the end.
std::size_t ReadSome(FileHandle file, void* bytes, std::size_t count,
                     Site site);

// Writes `count` bytes in one write; fewer stored is error 101.
void WriteBlock(FileHandle file, const void* bytes, std::size_t count,
                Site site);

// Closes the file.
void CloseFile(FileHandle& file, Site site);

// Creates a file that must not exist yet, for writing.
FileHandle CreateNewFile(std::string_view name, Site site);

// Ends the run with error 5 when the existing file `name` may not be
// written; a missing file is fine.
void CheckWritable(std::string_view name, Site site);

// Opens (creating it when missing) the lock file `name` and waits until
// this run holds its exclusive lock, which lasts until the run ends.
FileHandle LockFile(std::string_view name, Site site);

// Forces the written content of the file `name` to the disk.
void SyncFile(std::string_view name, Site site);

// Forces the entries of the directory that holds `name` to the disk.
void SyncDirectoryOf(std::string_view name, Site site);

// Renames `from` to `to` in one step, replacing a file named `to`.
void RenameFile(std::string_view from, std::string_view to, Site site);

// Removes the file `name` when it exists; anything else is left alone.
void RemoveFile(std::string_view name);

// Takes a heap block of `size` bytes; error 203 when there is none.
void* AllocateBlock(std::size_t size, Site site);

// Gives a block of AllocateBlock back.
void ReleaseBlock(void* block);
