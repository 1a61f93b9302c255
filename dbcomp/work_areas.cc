/*
 * Takes and gives back the blocks behind the KeyTable and the RecordBuffer, which hold usable
 * pointers only between AllocateWorkAreas and ReleaseWorkAreas.
 */
#include "dbcomp/work_areas.h"

#include "common/files.h"

namespace dbcomp {

namespace {

constexpr common::Site kSiteKeyOffsetBlock{0x0010, 0x0011};
constexpr common::Site kSiteKeyHashBlock{0x0010, 0x0012};
constexpr common::Site kSiteRecordBufferBlock{0x0010, 0x0013};

}  // namespace

void AllocateWorkAreas(KeyTable& keys, RecordBuffer& record_buffer) {
  keys.key_offset = static_cast<std::uint32_t*>(
      common::AllocateBlock(kKeyArrayBytes, kSiteKeyOffsetBlock));
  keys.key_hash = static_cast<std::int32_t*>(
      common::AllocateBlock(kKeyArrayBytes, kSiteKeyHashBlock));
  record_buffer.bytes = static_cast<std::uint8_t*>(
      common::AllocateBlock(kRecordBufferSize, kSiteRecordBufferBlock));
  // A count left from an earlier compilation would claim entries that the new blocks do not hold
  // yet.
  keys.key_count = 0;
}

// key_count keeps its value here; the next AllocateWorkAreas resets it.
void ReleaseWorkAreas(KeyTable& keys, RecordBuffer& record_buffer) {
  common::ReleaseBlock(keys.key_offset);
  keys.key_offset = nullptr;
  common::ReleaseBlock(keys.key_hash);
  keys.key_hash = nullptr;
  common::ReleaseBlock(record_buffer.bytes);
  record_buffer.bytes = nullptr;
}

}  // namespace dbcomp
