#include "dbcomp/output_block.h"

namespace dbcomp {

void WriteGatheredOverflow(const common::FileHandle& file, OutputBlock& block,
                           const void* bytes, std::size_t count,
                           common::Site site) {
  FlushGathered(file, block, site);
  if (count >= sizeof block.bytes) {
    common::WriteBlock(file, bytes, count, site);
    return;
  }
  std::memcpy(block.bytes, bytes, count);
  block.used = count;
}

void FlushGathered(const common::FileHandle& file, OutputBlock& block,
                   common::Site site) {
  std::size_t used = block.used;
  // Emptied first: a failure ends the run, and its bytes are not retried.
  block.used = 0;
  common::WriteBlock(file, block.bytes, used, site);
}

}  // namespace dbcomp
