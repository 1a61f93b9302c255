// Writes gathered into large blocks, for output files that no rule asks to
// be written a piece at a time: a command-line compilation writes its data
// file and its index in 256 KiB write(2) calls instead of one per record
// and per 8-byte index record. (ljprint gathers its stream in a block of
// its own: a printer's writes fail with the printer's error numbers.)
#pragma once

#include <cstddef>
#include <cstring>

#include "common/files.h"
#include "common/run_error.h"

namespace dbcomp {

// 256 KiB: a write(2) of it costs little more than one of a record, and
// with the source's 128 KiB read buffer it stays in the second-level cache.
constexpr std::size_t kOutputBlockSize = 262144;

// The bytes written to one file and not yet handed to the system.
struct OutputBlock {
  std::size_t used = 0;
  char bytes[kOutputBlockSize];
};

// WriteGathered for bytes that do not fit in what is left of the block.
void WriteGatheredOverflow(const common::FileHandle& file, OutputBlock& block,
                           const void* bytes, std::size_t count,
                           common::Site site);

// Adds `count` bytes to `block`, writing the block to `file` first when
// they do not fit. A failure is that of WriteBlock, at `site`.
inline void WriteGathered(const common::FileHandle& file, OutputBlock& block,
                          const void* bytes, std::size_t count,
                          common::Site site) {
  if (count > sizeof block.bytes - block.used) {
    WriteGatheredOverflow(file, block, bytes, count, site);
    return;
  }
  std::memcpy(block.bytes + block.used, bytes, count);
  block.used += count;
}

// Writes what `block` holds to `file` (one write(2)) and empties it.
void FlushGathered(const common::FileHandle& file, OutputBlock& block,
                   common::Site site);

}  // namespace dbcomp
