// File operations of the platform layer. Every failure ends the run with
// the run-time error report at the caller's Site.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/run_error.h"

// Whether a failing operation read or wrote, for the device error numbers.
enum IoDirection { kReading, kWriting };

// An open file; -1 when closed.
struct FileHandle {
  int fd = -1;
};

// A file name is significant up to its first 79 characters.
constexpr std::size_t kSignificantNameLength = 79;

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

// Takes a heap block of `size` bytes; error 203 when there is none.
void* AllocateBlock(std::size_t size, Site site);

// Gives a block of AllocateBlock back.
void ReleaseBlock(void* block);
