/*
 * Checks the dump's exact text, its warnings and the failure that ends it, on small databases
 * written to a temporary directory. A helper opens, dumps and closes a database and returns the
 * kept output. The damaged-record test makes those calls itself to catch the failure, and the
 * memory test runs dbfind as a child process, whose peak it measures.
 */
#include "dbfind/dump.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/caught_failure.h"
#include "tests/support/dbfind_support.h"

namespace dbfind {

namespace {

std::string Dump(const test_support::TestDatabase& built, bool hex = false,
                 std::string* warnings = nullptr) {
  test_support::TempDatabase t(built);
  Output out = test_support::KeptOutput();
  Database db;
  OpenDatabase(out, t.base, db);
  DumpDatabase(out, db, hex);
  CloseDatabase(db);
  if (warnings) *warnings = test_support::WithoutDir(out.kept_warnings, t.dir);
  return test_support::WithoutDir(out.text, t.dir);
}

// Each record starts where the one before ends, and 134 + 8 gives the summary's 142 bytes. Two
// entries lead to the first record, so five records go with six entries.
TEST(DumpTest, EveryRecordInFileOrderWithItsKeyHashes) {
  EXPECT_EQ(Dump(test_support::BuildTestDatabase(test_support::FruitRecords())),
            "record at 0: Type 0, Param 0, Words 0, Length 20, Lines 1\n"
            "  KeyHash: -2144976622, -2138171273\n"
            "  line 1: \"A red fruit\"\n"
            "record at 20: Type 2, Param 7, Words 1, Length 50, Lines 2\n"
            "  KeyHash: -2147166457\n"
            "  word 1: \"GREEN\"\n"
            "  line 1: \"Pears grow on trees.\"\n"
            "  line 2: \"Ripe in autumn\"\n"
            "record at 70: Type 1, Param 0, Words 3, Length 24, Lines 0\n"
            "  KeyHash: -1912425129\n"
            "  word 1: \"apple\"\n"
            "  word 2: \"pear\"\n"
            "  word 3: \"plum\"\n"
            "record at 94: Type 4, Param 0, Words 0, Length 40, Lines 0\n"
            "  KeyHash: -2147214873\n"
            "  icon: 32 bytes\n"
            "record at 134: Type 0, Param 0, Words 0, Length 8, Lines 0 "
            "(header only)\n"
            "  KeyHash: -2135696568\n"
            "5 records, 142 bytes, 6 index entries\n");
}

TEST(DumpTest, EntriesThatLeadNowhereAreShownAsStray) {
  test_support::TestDatabase built = test_support::BuildTestDatabase(
      {{{"A"}, test_support::SingleLineRecord("a")},
       {{}, test_support::SingleLineRecord("b")}});
  // Each pair of calls appends one 8-byte entry, KeyHash then KeyOffset. The built index holds one
  // entry, so these land at offsets 8 and 16; the largest signed hash keeps the index in ascending
  // order.
  test_support::PutLittleEndian32(built.index,
                                  0x7FFFFFFF);  // into the first record
  test_support::PutLittleEndian32(built.index, 3);
  test_support::PutLittleEndian32(built.index, 0x7FFFFFFF);  // past the end
  test_support::PutLittleEndian32(built.index, 99);
  std::string warnings;
  EXPECT_EQ(Dump(built, false, &warnings),
            "record at 0: Type 0, Param 0, Words 0, Length 10, Lines 1\n"
            "  KeyHash: -2147483646\n"
            "  line 1: \"a\"\n"
            "stray index entry at FRUIT.IDX offset 8: KeyHash 2147483647, "
            "KeyOffset 3 falls inside the record before\n"
            "record at 10: Type 0, Param 0, Words 0, Length 10, Lines 1\n"
            "  KeyHash: none (no index entry leads to this record)\n"
            "  line 1: \"b\"\n"
            "stray index entry at FRUIT.IDX offset 16: KeyHash 2147483647, "
            "KeyOffset 99 is past the end of the data\n"
            "2 records, 20 bytes, 3 index entries\n");
  // They also make a warning: the index may not belong to the data.
  EXPECT_EQ(warnings,
            "dbfind: FRUIT.IDX: 2 entries lead to no record start, so the "
            "index may not belong to FRUIT.DBS (dbfind --check tells more)\n");
  Dump(test_support::BuildTestDatabase(test_support::FruitRecords()), false,
       &warnings);
  EXPECT_EQ(warnings, "");
}

// With no data the record loop never runs, and zero takes the plural throughout the summary.
TEST(DumpTest, AnEmptyDatabaseDumpsToItsSummary) {
  EXPECT_EQ(Dump({"", "", {}}), "0 records, 0 bytes, 0 index entries\n");
}

TEST(DumpTest, ADamagedRecordEndsTheDumpAfterTheRecordsBeforeIt) {
  test_support::TestDatabase built =
      test_support::BuildTestDatabase(test_support::FruitRecords());
  // Only the low byte of Length needs changing, since 50 fits in one byte.
  built.data[23] = 2;  // PEAR's Length 50 becomes 2
  test_support::TempDatabase t(built);
  Output out = test_support::KeptOutput();
  Database db;
  OpenDatabase(out, t.base, db);
  common::Failure failure =
      test_support::FailureOf([&] { DumpDatabase(out, db, false); });
  EXPECT_EQ(failure.number, 2);
  EXPECT_TRUE(test_support::MessageMatches(
      failure, "dbfind",
      "^dbfind: .*FRUIT.DBS: offset 20: record Length 2 is less than "
      "the 8 bytes of its header"));
  CloseDatabase(db);
}

// Memory stays bounded however the index leads into the data: millions of
// entries that all lead into one record (one long KeyHash line), or past
// its end (a run of stray lines). The dump goes to /dev/null.
TEST(DumpTest, MemoryStaysBoundedWhateverTheIndex) {
#ifdef DBTOOLS_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory would be measured";
#endif
  // Held whole, the index alone would pass the 20 MB limit checked below; as decoded 16-byte
  // entries it would take 48 MB.
  constexpr std::uint32_t kEntries = 3'000'000;  // 24 MB of index
  struct Case {
    const char* what;
    std::uint32_t key_offset;
  } cases[] = {{"all into one record", 0}, {"all past the end", 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempDatabase t(test_support::BuildTestDatabase(
        {{{"A"}, test_support::SingleLineRecord("a")}}));
    // Written a piece at a time: the child's peak counts what this process
    // held when it forked.
    std::ofstream file(t.base + ".IDX", std::ios::binary | std::ios::trunc);
    std::string piece;
    for (std::uint32_t i = 0; i < kEntries; ++i) {
      test_support::PutLittleEndian32(piece, i);
      test_support::PutLittleEndian32(piece, c.key_offset);
      // Each entry adds 8 bytes, so the size meets 64 KiB exactly, after 8192 entries; the last
      // 1728 entries are left for the write after the loop.
      if (piece.size() == 64 * 1024) {
        file << piece;
        piece.clear();
      }
    }
    file << piece;
    file.close();
    test_support::CommandOptions options;
    options.stdout_path = "/dev/null";
    test_support::CommandRun run = test_support::RunCommand(
        DBTOOLS_DBFIND_PATH, {"--dump", t.base}, ".", options);
    // Offset 0 is the record's start, so the first case has no strays and exits with 0; offset
    // 1000 lies past the 10 bytes of data, and the run that warns of strays exits with 1.
    EXPECT_EQ(run.exit_code, c.key_offset == 0 ? 0 : 1) << run.err;
    EXPECT_LT(run.max_resident_kb, 20 * 1024);
  }
}

}  // namespace

}  // namespace dbfind
