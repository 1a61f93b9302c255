#include "dbcomp/index_file.h"

#include "common/files.h"

namespace {

constexpr Site kSiteCreateIndex{0x0013, 0x0001};
constexpr Site kSiteWriteIndex{0x0013, 0x0002};
constexpr Site kSiteCloseIndex{0x0013, 0x0003};

}  // namespace

void FormatListingLine(OutputLine& line, int k, const IndexRecord& record) {
  ClearOutput(line);
  PutNumber(line, k);
  PutChar(line, ',');
  PutNumber(line, record.key_hash, 8);
  PutChar(line, ',');
  PutNumber(line, record.key_offset, 16);
  PutLineEnd(line);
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
