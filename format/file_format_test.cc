#include "format/file_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string Bytes(const std::uint8_t* bytes, std::size_t count) {
  return std::string(reinterpret_cast<const char*>(bytes), count);
}

// The fields at their places, little-endian, and back.
TEST(FileFormatTest, RecordHeaderLayout) {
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
  RecordHeader back = DecodeRecordHeader(out);
  EXPECT_EQ(back.type, 2);
  EXPECT_EQ(back.param, 7);
  EXPECT_EQ(back.words, 1);
  EXPECT_EQ(back.length, 0x1234);
  EXPECT_EQ(back.lines, 0xABCD);
  EXPECT_EQ(back.reserved, 0);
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
