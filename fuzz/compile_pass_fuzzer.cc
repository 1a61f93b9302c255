// The compile pass on any source, then the sort and the index file, with
// the invariants that must hold whatever the source says:
// - every record written has a Length equal to its bytes, at least 8 and
//   at most the RecordBuffer's 16000; the data file is exactly the chain
//   of its records;
// - a run that ends early (a missing icon file, a record too long for the
//   RecordBuffer) leaves the records written so far, whole, and no index;
// - every KeyOffset starts a record, and every record has an entry;
// - after the sort the table is in ascending signed order and holds the
//   same (KeyHash, KeyOffset) pairs; the index file is that table;
// - dbfind's check accepts the database.
//
// Input: bytes 0 and 1 give the size of LOGO.ICN (0 to 20000, so icon
// items can pass the RecordBuffer); the rest is F.DBL. (The KeyTable's
// limit of 15000 is left to the unit tests and the soak: a run that
// reaches it sorts and writes 15000 entries, some 200 ms here.)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/console.h"
#include "dbcomp/compile_pass.h"
#include "dbcomp/dialogue.h"
#include "dbcomp/file_names.h"
#include "dbcomp/index_file.h"
#include "dbcomp/key_sort.h"
#include "dbcomp/work_areas.h"
#include "dbfind/check.h"
#include "dbfind/database.h"
#include "format/file_format.h"
#include "fuzz/fuzz_support.h"

namespace {

// What the runs work on, kept from one input to the next.
struct Fixture {
  common::Console console;
  dbcomp::FileNames names;
  dbcomp::KeyTable keys;
  dbcomp::RecordBuffer record_buffer;
  dbcomp::CompileState state;
  dbfind::Output out;
  dbfind::Database db;
};

Fixture& TheFixture() {
  static Fixture* fixture = [] {
    EnterFuzzDirectory();
    auto* f = new Fixture;
    int null_fd = open("/dev/null", O_RDWR);
    // Keyboard at its end: each wait for Enter returns at once.
    common::AttachConsole(f->console, null_fd, null_fd);
    dbcomp::FormFileNames("F", f->names);
    dbcomp::AllocateWorkAreas(f->keys, f->record_buffer);
    f->out.fd = -1;
    return f;
  }();
  return *fixture;
}

// The record starts of the data file; checks the chain on the way.
std::vector<std::uint32_t> RecordStarts(const std::string& data) {
  std::vector<std::uint32_t> starts;
  std::size_t at = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  while (at < data.size()) {
    FUZZ_CHECK(data.size() - at >= format::kRecordHeaderSize);
    std::uint16_t length = Le16(bytes + at + format::kLengthAt);
    FUZZ_CHECK(length >= format::kRecordHeaderSize);
    FUZZ_CHECK(length <= dbcomp::kRecordBufferSize);
    FUZZ_CHECK(at + length <= data.size());
    FUZZ_CHECK(bytes[at + format::kReservedAt] == 0);
    starts.push_back(static_cast<std::uint32_t>(at));
    at += length;
  }
  return starts;
}

void CloseIfOpen(common::FileHandle& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  Fixture& f = TheFixture();
  std::size_t icon_size = Le16(data) % 20001;
  PutFile("LOGO.ICN", std::string(icon_size, '\xA5'));
  PutFile("F.DBL",
          std::string(reinterpret_cast<const char*>(data + 2), size - 2));
  unlink("F.IDX");

  int ended = RunCaught([&] {
    dbcomp::CompilePass(f.console, f.names, f.keys, f.record_buffer, f.state);
  });
  // No ShortString of the pass past its capacity, whichever way it ended.
  FUZZ_CHECK(f.state.key_name.length <= format::kMaxWordLength);
  FUZZ_CHECK(f.state.word_list.word_count >= 0 &&
             f.state.word_list.word_count <= format::kMaxWords);
  for (const format::Word& word : f.state.word_list.words) {
    FUZZ_CHECK(word.length <= format::kMaxWordLength);
  }
  FUZZ_CHECK(f.state.record_length <= dbcomp::kRecordBufferSize);
  std::string data_file = GetFile("F.DBS");
  std::vector<std::uint32_t> starts = RecordStarts(data_file);
  if (ended >= 0) {
    // A missing icon file (2) or a record too long (refused) ends the run.
    FUZZ_CHECK(ended == common::kFileNotFound ||
               ended == dbcomp::kRefusedExitCode);
    CloseIfOpen(f.state.data_file);
    CloseIfOpen(f.state.source.file);
    FUZZ_CHECK(!HasFile("F.IDX"));
    return 0;
  }
  FUZZ_CHECK(f.state.data_file.fd < 0 && f.state.source.file.fd < 0);
  FUZZ_CHECK(f.state.data_position == data_file.size());

  dbcomp::KeyTable& keys = f.keys;
  FUZZ_CHECK(keys.key_count <= dbcomp::kMaxKeys);
  std::vector<std::pair<std::int32_t, std::uint32_t>> entries;
  for (int k = 1; k <= keys.key_count; ++k) {
    entries.emplace_back(dbcomp::HashOf(keys, k), dbcomp::OffsetOf(keys, k));
  }
  // Entries in source order: offsets ascend and reach every record.
  std::vector<std::uint32_t> offsets;
  for (const auto& e : entries) offsets.push_back(e.second);
  FUZZ_CHECK(std::is_sorted(offsets.begin(), offsets.end()));
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  FUZZ_CHECK(offsets == starts);

  dbcomp::SortEntries(f.console, keys);
  std::vector<std::pair<std::int32_t, std::uint32_t>> sorted;
  for (int k = 1; k <= keys.key_count; ++k) {
    sorted.emplace_back(dbcomp::HashOf(keys, k), dbcomp::OffsetOf(keys, k));
    if (k > 1)
      FUZZ_CHECK(dbcomp::HashOf(keys, k - 1) <= dbcomp::HashOf(keys, k));
  }
  std::vector<std::pair<std::int32_t, std::uint32_t>> a = entries, b = sorted;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  FUZZ_CHECK(a == b);

  int index_ended =
      RunCaught([&] { dbcomp::WriteIndexFile(f.console, f.names, keys); });
  FUZZ_CHECK(index_ended < 0);
  std::string index = GetFile("F.IDX");
  FUZZ_CHECK(index.size() == 8u * keys.key_count);
  const auto* ib = reinterpret_cast<const unsigned char*>(index.data());
  for (std::size_t k = 1; k <= keys.key_count; ++k) {
    FUZZ_CHECK(static_cast<std::int32_t>(Le32(ib + 8 * (k - 1))) ==
               sorted[k - 1].first);
    FUZZ_CHECK(Le32(ib + 8 * (k - 1) + 4) == sorted[k - 1].second);
  }

  std::uint64_t problems = 0;
  f.out.text.clear();
  int check_ended = RunCaught([&] {
    dbfind::OpenDatabase(f.out, "F", f.db);
    problems = dbfind::CheckDatabase(f.out, f.db, "F");
  });
  dbfind::CloseDatabase(f.db);
  f.db = dbfind::Database{};  // no window of this database may serve the next
  if (check_ended >= 0 || problems != 0) {
    std::fprintf(stderr, "%s\n", f.out.text.c_str());
  }
  FUZZ_CHECK(check_ended < 0);
  FUZZ_CHECK(problems == 0);
  return 0;
}
