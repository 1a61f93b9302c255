// The item types and the byte layouts of the data file's record headers
// and of the index file's records, shared by the compiler that writes them
// and the tools that read them. Multi-byte fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace format {

// The kinds of item, by a record's Type. Every other Type (5 to 255) is a
// text item as kTextItem is. A header-only record has Type 0 too, and
// Length 8.
enum ItemType : std::uint8_t {
  kSingleLineItem = 0,  // Lines (1) line ShortStrings
  kIndexItem = 1,       // word ShortStrings filling the record; Words is
                        // their count modulo 256, Lines 0
  kTextItem = 2,        // Words parameter words, then Lines lines
  kQuietTextItem = 3,   // as kTextItem; the compiler shows no line for it
  kIconItem = 4,        // Words parameter words, then an icon file's bytes
};

// Bytes of a RecordHeader at the start of every record.
constexpr std::size_t kRecordHeaderSize = 8;

// Where each field of a RecordHeader lies in its file layout.
constexpr std::size_t kTypeAt = 0;
constexpr std::size_t kParamAt = 1;
constexpr std::size_t kWordsAt = 2;
constexpr std::size_t kLengthAt = 3;  // 16 bits
constexpr std::size_t kLinesAt = 5;   // 16 bits
constexpr std::size_t kReservedAt = 7;

// The header of a data-file record: Type (an ItemType), Param, Words,
// Length (the whole record, header included), Lines, Reserved (0).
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

// Where each field of an IndexRecord lies in its file layout.
constexpr std::size_t kKeyHashAt = 0;
constexpr std::size_t kKeyOffsetAt = 4;

struct IndexRecord {
  std::int32_t key_hash = 0;
  std::uint32_t key_offset = 0;
};

// Stores `record` in its 8-byte file layout at `out`.
void EncodeIndexRecord(const IndexRecord& record, std::uint8_t* out);

// Reads an index record from its 8-byte file layout at `bytes`.
IndexRecord DecodeIndexRecord(const std::uint8_t* bytes);

}  // namespace format
