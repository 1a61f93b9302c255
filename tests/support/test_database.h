// Test support: builds the bytes of small data and index files by the file
// formats, independently of the compiler, for tests and the benchmark.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "format/file_format.h"
#include "format/key_hash.h"

namespace test_support {

// A ShortString: its length byte, then its characters.
inline std::string ShortBytes(std::string_view text) {
  std::string bytes(1, static_cast<char>(text.size()));
  bytes.append(text);
  return bytes;
}

// A whole record: the header with Length set, then `body`.
inline std::string RecordBytes(std::uint8_t type, std::uint8_t param,
                               std::uint8_t words, std::uint16_t lines,
                               std::string_view body) {
  std::size_t length = format::kRecordHeaderSize + body.size();
  std::string bytes = {
      static_cast<char>(type),        static_cast<char>(param),
      static_cast<char>(words),       static_cast<char>(length & 0xFF),
      static_cast<char>(length >> 8), static_cast<char>(lines & 0xFF),
      static_cast<char>(lines >> 8),  0};
  bytes.append(body);
  return bytes;
}

inline std::string HeaderOnlyRecord() {
  return RecordBytes(format::kSingleLineItem, 0, 0, 0, "");
}

inline std::string SingleLineRecord(std::string_view line) {
  return RecordBytes(format::kSingleLineItem, 0, 0, 1, ShortBytes(line));
}

// A text item (kTextItem, kQuietTextItem or a Type above kIconItem):
// parameter words, then lines.
inline std::string TextRecord(std::uint8_t type, std::uint8_t param,
                              const std::vector<std::string>& words,
                              const std::vector<std::string>& lines) {
  std::string body;
  for (const std::string& w : words) body += ShortBytes(w);
  for (const std::string& l : lines) body += ShortBytes(l);
  return RecordBytes(type, param, static_cast<std::uint8_t>(words.size()),
                     static_cast<std::uint16_t>(lines.size()), body);
}

inline std::string IndexItemRecord(std::uint8_t param,
                                   const std::vector<std::string>& words) {
  std::string body;
  for (const std::string& w : words) body += ShortBytes(w);
  return RecordBytes(format::kIndexItem, param,
                     static_cast<std::uint8_t>(words.size() % 256), 0, body);
}

inline std::string IconRecord(std::uint8_t param,
                              const std::vector<std::string>& words,
                              std::string_view icon) {
  std::string body;
  for (const std::string& w : words) body += ShortBytes(w);
  body.append(icon);
  return RecordBytes(format::kIconItem, param,
                     static_cast<std::uint8_t>(words.size()), 0, body);
}

// One record and the key words (as scanned: upper case) that lead to it.
struct TestRecord {
  std::vector<std::string> keys;
  std::string bytes;
};

struct TestDatabase {
  std::string data;
  std::string index;
  std::vector<std::uint32_t> offsets;  // of each TestRecord, in order
};

inline void PutLittleEndian32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// The records one after another, and one index entry per key word sorted
// by signed KeyHash (stable, so equal hashes keep their source order).
inline TestDatabase BuildTestDatabase(const std::vector<TestRecord>& records) {
  TestDatabase db;
  std::vector<std::pair<std::int32_t, std::uint32_t>> entries;
  for (const TestRecord& r : records) {
    std::uint32_t offset = static_cast<std::uint32_t>(db.data.size());
    db.offsets.push_back(offset);
    for (const std::string& key : r.keys) {
      entries.push_back({format::HashKeyWord(key), offset});
    }
    db.data += r.bytes;
  }
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [hash, offset] : entries) {
    PutLittleEndian32(db.index, static_cast<std::uint32_t>(hash));
    PutLittleEndian32(db.index, offset);
  }
  return db;
}

// Writes BASE.DBS and BASE.IDX.
inline void WriteTestDatabase(const std::string& base, const TestDatabase& db) {
  std::ofstream(base + ".DBS", std::ios::binary) << db.data;
  std::ofstream(base + ".IDX", std::ios::binary) << db.index;
}

// A letters-only key word for number `i`: distinct numbers give distinct
// words, and words of at most 6 letters never share a KeyHash.
inline std::string GeneratedKey(std::uint32_t i) {
  std::string word;
  do {
    word.insert(word.begin(), static_cast<char>('A' + i % 26));
    i /= 26;
  } while (i-- > 0 && i != static_cast<std::uint32_t>(-1));
  return word;
}

// `count` keys on records of one to three keys each, with single-line,
// text, index and icon items in turn; record r's body names r.
inline std::vector<TestRecord> GeneratedRecords(std::uint32_t key_count) {
  std::vector<TestRecord> records;
  std::uint32_t k = 0;
  for (std::uint32_t r = 0; k < key_count; ++r) {
    TestRecord record;
    for (std::uint32_t n = 0; n < 1 + r % 3 && k < key_count; ++n) {
      record.keys.push_back("K" + GeneratedKey(k++));
    }
    std::string name = "record " + std::to_string(r);
    switch (r % 4) {
      case 0:
        record.bytes = SingleLineRecord(name);
        break;
      case 1:
        record.bytes =
            TextRecord(format::kTextItem, 7, {"P"}, {name, "more text"});
        break;
      case 2:
        record.bytes = IndexItemRecord(0, {name, "word"});
        break;
      default:
        record.bytes = IconRecord(0, {name}, std::string(32, '\x01'));
    }
    records.push_back(record);
  }
  return records;
}

}  // namespace test_support
