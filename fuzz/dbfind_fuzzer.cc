// dbfind's readers on any index and data bytes: the check, the dump and
// lookups must end (with a verdict or a message naming the file), never
// crash, hang or read past a buffer. A database the check accepts must
// also dump and look up without complaint or warning, and lookups in its
// files mapped whole must print what lookups by reads print.
//
// Input: bytes 0 and 1 give the length of D.IDX (cut to what follows);
// the rest is D.DBS.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "dbfind/check.h"
#include "dbfind/database.h"
#include "dbfind/dump.h"
#include "dbfind/lookup.h"
#include "dbfind/output.h"
#include "fuzz/fuzz_support.h"

namespace {

// Kept from one input to the next.
struct Fixture {
  dbfind::Output out;
  dbfind::Database db;
};

Fixture& TheFixture() {
  static Fixture* fixture = [] {
    EnterFuzzDirectory();
    auto* f = new Fixture;
    f->out.fd = -1;  // kept, not written
    return f;
  }();
  return *fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  Fixture& f = TheFixture();
  std::size_t index_size = Le16(data);
  const char* rest = reinterpret_cast<const char*>(data + 2);
  if (index_size > size - 2) index_size = size - 2;
  // The data file first, as dbcomp writes them: an index older than its
  // data file is a problem of its own.
  PutFile("D.DBS", std::string(rest + index_size, size - 2 - index_size));
  PutFile("D.IDX", std::string(rest, index_size));

  std::uint64_t problems = 0;
  f.out.text.clear();
  int ended = RunCaught([&] {
    dbfind::OpenDatabase(f.out, "D", f.db);
    problems = dbfind::CheckDatabase(f.out, f.db, "D");
  });
  // The check reports problems; it ends the run only when a file cannot
  // be read, which these files always can.
  FUZZ_CHECK(ended < 0);
  bool sound = problems == 0;

  f.out.text.clear();
  ended = RunCaught([&] { dbfind::DumpDatabase(f.out, f.db, true); });
  if (sound) FUZZ_CHECK(ended < 0);
  if (ended >= 0) FUZZ_CHECK(ended == dbfind::kExitTrouble);

  static const char* const kWords[] = {"APPLE", "", "a", "FRUIT"};
  std::string by_reads[std::size(kWords)];
  int ended_by_reads[std::size(kWords)];
  for (std::size_t i = 0; i < std::size(kWords); ++i) {
    f.out.text.clear();
    ended =
        RunCaught([&] { dbfind::LookUpWord(f.out, f.db, kWords[i], true); });
    if (sound) FUZZ_CHECK(ended < 0);
    if (ended >= 0) FUZZ_CHECK(ended == dbfind::kExitTrouble);
    by_reads[i] = f.out.text;
    ended_by_reads[i] = ended;
  }
  // Mapped whole, files the check accepts give the same lookups, word for
  // word (an index out of order is halved differently by the searches).
  dbfind::MapDatabaseWhole(f.db);
  for (std::size_t i = 0; i < std::size(kWords); ++i) {
    f.out.text.clear();
    ended =
        RunCaught([&] { dbfind::LookUpWord(f.out, f.db, kWords[i], true); });
    if (ended >= 0) FUZZ_CHECK(ended == dbfind::kExitTrouble);
    if (sound) {
      FUZZ_CHECK(ended == ended_by_reads[i]);
      FUZZ_CHECK(f.out.text == by_reads[i]);
    }
  }
  // Files the check accepts give the dump and the lookups nothing to warn
  // about: every entry leads to a record start, every record is followed.
  if (sound) FUZZ_CHECK(f.out.warnings == 0);
  dbfind::CloseDatabase(f.db);
  f.db = dbfind::Database{};  // no window of this database may serve the next
  f.out.text.clear();
  f.out.warnings = 0;
  f.out.kept_warnings.clear();
  return 0;
}
