// Test support shared by the dbfind tests: the worked example database,
// in-process runs and temporary databases.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>

#include "dbfind/database.h"
#include "dbfind/output.h"
#include "dbfind/record.h"
#include "tests/support/command_run.h"
#include "tests/support/temp_files.h"
#include "tests/support/test_database.h"

namespace test_support {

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

// Sets the modification time of `path` to `seconds` before now, as if it
// were left by an earlier run.
inline void MakeOlder(const std::string& path, int seconds) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct timespec times[2] = {{0, UTIME_OMIT}, {now.tv_sec - seconds, 0}};
  EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// `text` without the temporary directory in the file names it mentions.
inline std::string WithoutDir(std::string text, const std::string& dir) {
  std::string prefix = dir + "/";
  for (std::size_t at; (at = text.find(prefix)) != std::string::npos;) {
    text.erase(at, prefix.size());
  }
  return text;
}

// Output kept in memory.
inline dbfind::Output KeptOutput() {
  dbfind::Output out;
  out.fd = -1;
  return out;
}

// A record placed at `offset` for the body checks; `bytes` must outlive it.
inline dbfind::RecordPlace PlaceOf(const std::string& bytes,
                                   std::uint64_t offset) {
  dbfind::RecordPlace place;
  place.offset = offset;
  place.bytes = reinterpret_cast<const std::uint8_t*>(bytes.data());
  place.header = format::DecodeRecordHeader(place.bytes);
  place.readable = true;
  return place;
}

#ifdef DBTOOLS_DBFIND_PATH
struct ProgramResult {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the built dbfind with `arguments` in the current directory,
// collecting its standard output and standard error apart.
inline ProgramResult RunProgram(const std::vector<std::string>& arguments) {
  CommandRun run = RunCommand(DBTOOLS_DBFIND_PATH, arguments, ".");
  return {run.exit_code, run.out, run.err};
}
#endif  // DBTOOLS_DBFIND_PATH

}  // namespace test_support
