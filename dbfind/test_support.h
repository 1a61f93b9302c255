// Test support shared by the dbfind tests: the worked example database,
// in-process runs and temporary databases.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/pty_session.h"
#include "dbfind/database.h"
#include "dbfind/output.h"
#include "dbfind/record.h"
#include "dbfind/test_database.h"

// The worked example of the compiler: records at 0, 20, 70, 94 and 134 of a
// 142-byte data file, and six keys.
inline std::vector<TestRecord> FruitRecords() {
  return {
      {{"APPLE", "FRUIT"}, SingleLineRecord("A red fruit")},
      {{"PEAR"},
       TextRecord(2, 7, {"GREEN"}, {"Pears grow on trees.", "Ripe in autumn"})},
      {{"FRUITS"}, IndexItemRecord(0, {"apple", "pear", "plum"})},
      {{"LOGO"}, IconRecord(0, {}, std::string(32, '\xA5'))},
      {{"EMPTY"}, HeaderOnlyRecord()},
  };
}

// A temporary directory, removed with everything in it at the end of the
// scope.
struct TempDirectory {
  std::string path = MakeTempDir();
  TempDirectory() = default;
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// A temporary directory holding BASE.DBS and BASE.IDX; `base` is the path
// without the extension.
struct TempDatabase {
  TempDirectory directory;
  const std::string& dir = directory.path;
  std::string base;

  explicit TempDatabase(const TestDatabase& db,
                        const std::string& name = "FRUIT")
      : base(dir + "/" + name) {
    WriteTestDatabase(base, db);
  }
};

// `text` without the temporary directory in the file names it mentions.
inline std::string WithoutDir(std::string text, const std::string& dir) {
  std::string prefix = dir + "/";
  for (std::size_t at; (at = text.find(prefix)) != std::string::npos;) {
    text.erase(at, prefix.size());
  }
  return text;
}

// Output kept in memory.
inline Output KeptOutput() {
  Output out;
  out.fd = -1;
  return out;
}

// A record placed at `offset` for the body checks; `bytes` must outlive it.
inline RecordPlace PlaceOf(const std::string& bytes, std::uint64_t offset) {
  RecordPlace place;
  place.offset = offset;
  place.bytes = reinterpret_cast<const std::uint8_t*>(bytes.data());
  place.header = DecodeRecordHeader(place.bytes);
  place.readable = true;
  return place;
}
