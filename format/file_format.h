// The byte layouts of the data file's record headers and of the index
// file's records, shared by the compiler that writes them and the tools
// that read them. Multi-byte fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of a RecordHeader at the start of every record.
constexpr std::size_t kRecordHeaderSize = 8;

// The header of a data-file record: Type, Param, Words, Length (16 bits,
// the whole record, header included), Lines (16 bits), Reserved.
struct RecordHeader {
  std::uint8_t type = 0;
  std::uint8_t param = 0;
  std::uint8_t words = 0;
  std::uint16_t length = 0;
  std::uint16_t lines = 0;
  std::uint8_t reserved = 0;
};

// Stores `header` in its 8-byte file layout at `out`.
void EncodeRecordHeader(const RecordHeader& header, std::uint8_t* out);

// Reads a header from its 8-byte file layout at `bytes`.
RecordHeader DecodeRecordHeader(const std::uint8_t* bytes);

// Bytes of an IndexRecord: KeyHash (signed) and KeyOffset, 32 bits each.
constexpr std::size_t kIndexRecordSize = 8;

struct IndexRecord {
  std::int32_t key_hash = 0;
  std::uint32_t key_offset = 0;
};

// Stores `record` in its 8-byte file layout at `out`.
void EncodeIndexRecord(const IndexRecord& record, std::uint8_t* out);

// Reads an index record from its 8-byte file layout at `bytes`.
IndexRecord DecodeIndexRecord(const std::uint8_t* bytes);
