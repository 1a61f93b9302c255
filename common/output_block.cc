#include "common/output_block.h"

#include <fcntl.h>

namespace common {

void WriteGatheredOverflow(const FileHandle& file, OutputBlock& block,
                           const void* bytes, std::size_t count, Site site) {
  FlushGathered(file, block, site);
  if (count >= sizeof block.bytes) {
    WriteBlock(file, bytes, count, site);
    return;
  }
  std::memcpy(block.bytes, bytes, count);
  block.used = count;
}

void FlushGathered(const FileHandle& file, OutputBlock& block, Site site) {
  std::size_t used = block.used;
  // Emptied first: a failure ends the run, and its bytes are not retried.
  block.used = 0;
  WriteBlock(file, block.bytes, used, site);
}

void StartWriteback(const FileHandle& file) {
  // Not every file system has it (tmpfs ignores it, others refuse it).
  [[maybe_unused]] int result =
      sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

}  // namespace common
