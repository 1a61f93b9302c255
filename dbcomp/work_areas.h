// The work areas of a compilation: the KeyTable and the RecordBuffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dbcomp {

// Most entries the KeyTable holds.
constexpr int kMaxKeys = 15000;

// Bytes of each KeyTable array: 15000 entries of 32 bits.
constexpr std::size_t kKeyArrayBytes = 60000;

// Bytes of the RecordBuffer, and so the longest record, header included.
constexpr std::size_t kRecordBufferSize = 16000;

// Two parallel arrays of entries numbered 1 to 15000, of which entries 1 to
// key_count are in use.
struct KeyTable {
  std::int32_t* key_hash = nullptr;     // KeyHash of entry k at [k - 1]
  std::uint32_t* key_offset = nullptr;  // KeyOffset of entry k at [k - 1]
  std::uint16_t key_count = 0;
};

// KeyHash of entry `k` (1-based).
inline std::int32_t& HashOf(KeyTable& table, int k) {
  return table.key_hash[k - 1];
}
inline std::int32_t HashOf(const KeyTable& table, int k) {
  return table.key_hash[k - 1];
}

// KeyOffset of entry `k` (1-based).
inline std::uint32_t& OffsetOf(KeyTable& table, int k) {
  return table.key_offset[k - 1];
}
inline std::uint32_t OffsetOf(const KeyTable& table, int k) {
  return table.key_offset[k - 1];
}

// The area in which one data-file record at a time is assembled.
struct RecordBuffer {
  std::uint8_t* bytes = nullptr;  // kRecordBufferSize bytes
};

// Takes the blocks in the order KeyOffset, KeyHash, RecordBuffer; a block
// that cannot be had ends the run with error 203.
void AllocateWorkAreas(KeyTable& keys, RecordBuffer& record_buffer);

// Gives the blocks back in the order they were taken.
void ReleaseWorkAreas(KeyTable& keys, RecordBuffer& record_buffer);

}  // namespace dbcomp
