/*
 * Converts record headers and index records to and from their 8-byte file layouts, field by field,
 * at offsets that encoder and decoder share. Nothing is validated, and the caller's buffer must
 * hold all 8 bytes.
 */
#include "format/file_format.h"

#include <bit>
#include <cstring>

namespace format {

namespace {

void PutLittleEndian16(std::uint16_t value, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

// One store of the value in the file's byte order: written a byte at a
// time, the index record was put together byte by byte, 40 instructions
// for each of up to 15000 records.
void PutLittleEndian32(std::uint32_t value, std::uint8_t* out) {
  if constexpr (std::endian::native == std::endian::big) {
    value = __builtin_bswap32(value);
  }
  // A copy, since `out` need not be aligned for 32 bits.
  std::memcpy(out, &value, sizeof value);
}

std::uint16_t GetLittleEndian16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t GetLittleEndian32(const std::uint8_t* bytes) {
  // The high half is widened before the shift, which as an int would overflow from 0x8000 up.
  return GetLittleEndian16(bytes) |
         static_cast<std::uint32_t>(GetLittleEndian16(bytes + 2)) << 16;
}

}  // namespace

void EncodeRecordHeader(const RecordHeader& header, std::uint8_t* out) {
  out[kTypeAt] = header.type;
  out[kParamAt] = header.param;
  out[kWordsAt] = header.words;
  // Length and Lines lie at the odd offsets 3 and 5, where the struct's aligned fields cannot, so
  // it is not copied whole.
  PutLittleEndian16(header.length, out + kLengthAt);
  PutLittleEndian16(header.lines, out + kLinesAt);
  out[kReservedAt] = header.reserved;
}

RecordHeader DecodeRecordHeader(const std::uint8_t* bytes) {
  RecordHeader header;
  header.type = bytes[kTypeAt];
  header.param = bytes[kParamAt];
  header.words = bytes[kWordsAt];
  header.length = GetLittleEndian16(bytes + kLengthAt);
  header.lines = GetLittleEndian16(bytes + kLinesAt);
  // Kept as read, even when not 0.
  header.reserved = bytes[kReservedAt];
  return header;
}

void EncodeIndexRecord(const IndexRecord& record, std::uint8_t* out) {
  // The cast keeps the two's complement bits: -20 becomes 0xFFFFFFEC, stored as EC FF FF FF.
  PutLittleEndian32(static_cast<std::uint32_t>(record.key_hash),
                    out + kKeyHashAt);
  PutLittleEndian32(record.key_offset, out + kKeyOffsetAt);
}

IndexRecord DecodeIndexRecord(const std::uint8_t* bytes) {
  IndexRecord record;
  record.key_hash =
      static_cast<std::int32_t>(GetLittleEndian32(bytes + kKeyHashAt));
  record.key_offset = GetLittleEndian32(bytes + kKeyOffsetAt);
  return record;
}

}  // namespace format
