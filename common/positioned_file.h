// Positioned reads of whole files, for the tools that look things up in a
// file instead of reading it through once. Unlike the rest of the platform
// layer these operations do not end the run: they return 0 or the errno,
// and the caller decides how to report it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace common {

// An open regular file; -1 when closed.
struct PositionedFile {
  int fd = -1;
  std::uint64_t size = 0;        // taken when it was opened
  std::int64_t modified_ns = 0;  // last modification, ns since the epoch
};

// Returned in place of an errno when a name opens something that is not a
// regular file (a directory, a pipe, a device).
constexpr int kNotRegularFile = -1;

// Opens an existing regular file for reading and takes its size. Never
// blocks, not even on a pipe.
int OpenPositionedFile(const std::string& name, PositionedFile& file);

// Reads up to `count` bytes at `offset` into `bytes`; `done` is the number
// read, fewer than `count` only at the end of the file.
int ReadAt(PositionedFile file, std::uint64_t offset, void* bytes,
           std::size_t count, std::size_t& done);

// The first `size` bytes of a file, mapped for reading; `bytes` is null
// for an empty file, which needs no mapping.
struct MappedFile {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  bool mapped = false;
};

// Maps the first `size` bytes of `file` for reading. Returns 0 or the
// errno (a file system that cannot map files, no address space left).
int MapFile(const PositionedFile& file, std::size_t size, MappedFile& map);

// Unmaps the file, if mapped.
void UnmapFile(MappedFile& map);

// Creates an unnamed file for reading and writing in $TMPDIR (else /tmp),
// gone when it is closed: room for work that does not fit in memory.
int OpenScratchFile(PositionedFile& file);

// Creates a file for writing in `directory` without a name (O_TMPFILE),
// so that a run that ends before it is named leaves nothing, not even
// when killed. Returns 0 or the errno; where the file system has no
// unnamed files, 0 with `fd` -1.
int CreateUnnamedFile(const std::string& directory, int& fd);

// Gives the unnamed file open on `fd` the name `path`, which must not
// exist. Returns 0 or the errno.
int LinkUnnamedFile(int fd, const char* path);

// Writes all `count` bytes at `offset`, resuming after short writes and
// interruptions.
int WriteAt(PositionedFile file, std::uint64_t offset, const void* bytes,
            std::size_t count);

// Closes the file, if open.
void ClosePositionedFile(PositionedFile& file);

// Writes all `count` bytes to the descriptor `fd`, resuming after short
// writes and interruptions; a write that stores nothing is ENOSPC.
int WriteAll(int fd, const void* bytes, std::size_t count);

// A readable text for an errno or kNotRegularFile.
std::string ErrorText(int err);

}  // namespace common
