#include "format/file_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace format {

namespace {

std::string Bytes(const std::uint8_t* bytes, std::size_t count) {
  return std::string(reinterpret_cast<const char*>(bytes), count);
}

// The fields at their places, little-endian, both ways; Reserved is read
// as it stands.
TEST(FileFormatTest, RecordHeaderFieldsAreLittleEndian) {
  RecordHeader header;
  header.type = 2;
  header.param = 7;
  header.words = 1;
  header.length = 0x1234;
  header.lines = 0xABCD;
  std::uint8_t out[kRecordHeaderSize];
  EncodeRecordHeader(header, out);
  EXPECT_EQ(Bytes(out, sizeof out),
            std::string("\x02\x07\x01\x34\x12\xCD\xAB\x00", 8));

  const std::uint8_t bytes[8] = {4, 7, 2, 0x34, 0x12, 0x01, 0x02, 9};
  RecordHeader h = DecodeRecordHeader(bytes);
  EXPECT_EQ(h.type, 4);
  EXPECT_EQ(h.param, 7);
  EXPECT_EQ(h.words, 2);
  EXPECT_EQ(h.length, 0x1234);
  EXPECT_EQ(h.lines, 0x0201);
  EXPECT_EQ(h.reserved, 9);
}

// KeyHash is signed: a negative hash is stored in two's complement.
TEST(FileFormatTest, IndexRecordLayout) {
  IndexRecord record{-20, 0x01020304};
  std::uint8_t out[kIndexRecordSize];
  EncodeIndexRecord(record, out);
  EXPECT_EQ(Bytes(out, sizeof out),
            std::string("\xEC\xFF\xFF\xFF\x04\x03\x02\x01", 8));
  IndexRecord back = DecodeIndexRecord(out);
  EXPECT_EQ(back.key_hash, -20);
  EXPECT_EQ(back.key_offset, 0x01020304u);
}

}  // namespace

}  // namespace format
