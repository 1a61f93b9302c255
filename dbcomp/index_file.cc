#include "dbcomp/index_file.h"

#include <cstring>
#include <string_view>

#include "common/files.h"

namespace {

constexpr Site kSiteCreateIndex{0x0013, 0x0001};
constexpr Site kSiteWriteIndex{0x0013, 0x0002};
constexpr Site kSiteCloseIndex{0x0013, 0x0003};

}  // namespace

void FormatListingLine(OutputLine& line, int k, const IndexRecord& record) {
  // Built from its end backwards over blanks, so that no number's length
  // need be known first and the blanks of a field are those left standing.
  // 48 bytes hold the longest line: 11 characters of k, a comma, 11 of the
  // KeyHash, a comma, 16 columns of the KeyOffset and the line end.
  char bytes[48];
  std::memset(bytes, ' ', sizeof bytes);
  char* start = bytes + sizeof bytes - 2;
  std::memcpy(start, "\r\n", 2);
  start = PutNumberBefore(start, record.key_offset, 16);
  *--start = ',';
  start = PutNumberBefore(start, record.key_hash, 8);
  *--start = ',';
  start = PutNumberBefore(start, k, 0);
  ClearOutput(line);
  PutText(line, std::string_view(start, bytes + sizeof bytes - start));
}

void WriteIndexFile(Console& console, const FileNames& names,
                    const KeyTable& keys) {
  WriteText(console, "\r\n\r\n");
  FileHandle index =
      CreateForWriting(names.index_file_name.view(), kSiteCreateIndex);
  OutputLine line;
  for (int k = 1; k <= keys.key_count; ++k) {
    IndexRecord record{HashOf(keys, k), OffsetOf(keys, k)};
    std::uint8_t bytes[kIndexRecordSize];
    EncodeIndexRecord(record, bytes);
    // Each record reaches the file before its listing line is shown.
    WriteBlock(index, bytes, sizeof bytes, kSiteWriteIndex);
    FormatListingLine(line, k, record);
    WriteText(console, line.view());
  }
  WaitForEnter(console);
  CloseFile(index, kSiteCloseIndex);
}
