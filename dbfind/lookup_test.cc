#include "dbfind/lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "format/key_hash.h"
#include "tests/support/caught_failure.h"
#include "tests/support/dbfind_support.h"

namespace dbfind {

namespace {

TEST(LookupTest, ArgumentsAreScannedAsKeyLineWords) {
  struct Case {
    const char* argument;
    std::vector<std::string> words;
  } cases[] = {
      {"apple", {"APPLE"}},
      {"Apple", {"APPLE"}},
      {"", {""}},                           // the empty word
      {"  ,;/ ", {""}},                     // separators only: also empty
      {"apple,fruit", {"APPLE", "FRUIT"}},  // each word on its own
      {" two  words ", {"TWO", "WORDS"}},
      {"tab\tin", {"TAB\tIN"}},  // a tab does not separate
      {"abcdefghijklmnopqrstuvwxyz", {"ABCDEFGHIJKLMNOPQRST"}},
      {"\xE9t\xE9", {"\xE9T\xE9"}},  // only a to z change case
  };
  for (const Case& c : cases) {
    format::WordList words;
    int n = ScanQueryWords(c.argument, words);
    std::vector<std::string> got;
    for (int i = 1; i <= n; ++i) got.emplace_back(words.word(i).view());
    EXPECT_EQ(got, c.words) << c.argument;
  }
}

TEST(LookupTest, ALongArgumentKeepsTwentyWords) {
  std::string argument;
  for (int i = 0; i < 25; ++i) argument += "w" + std::to_string(i) + " ";
  format::WordList words;
  EXPECT_EQ(ScanQueryWords(argument, words), 20);
  EXPECT_EQ(words.word(20).view(), "W19");
}

TEST(LookupTest, BinarySearchReadsLogarithmicallyManyEntries) {
  test_support::TestDatabase built =
      test_support::BuildTestDatabase(test_support::GeneratedRecords(15000));
  test_support::TempDatabase t(built);
  Output out = test_support::KeptOutput();
  Database db;
  OpenDatabase(out, t.base, db);
  ASSERT_EQ(db.index.entry_count, 15000u);
  for (std::uint32_t k = 0; k < 15000; k += 97) {
    db.index.reads = 0;
    KeyRun run = FindKeyRun(
        db.index, format::HashKeyWord("K" + test_support::GeneratedKey(k)));
    EXPECT_EQ(run.count, 1u);
    EXPECT_LE(db.index.reads, 7u);  // 5 halvings to 512 entries, 2 blocks
  }
  db.index.reads = 0;
  EXPECT_EQ(FindKeyRun(db.index, format::HashKeyWord("NOKEY")).count, 0u);
  EXPECT_LE(db.index.reads, 7u);
  CloseDatabase(db);
}

// The top of the search tree is read once per run; after it, a lookup
// reads its block of entries and nothing more, and no entry twice.
TEST(LookupTest, ManyLookupsReadTheTopOfTheSearchOnce) {
  test_support::TempDatabase t(
      test_support::BuildTestDatabase(test_support::GeneratedRecords(15000)));
  Output out = test_support::KeptOutput();
  Database db;
  OpenDatabase(out, t.base, db);
  // 15000 entries: 5 halvings down to 468 or 469 entries, then the block.
  KeyRun run = FindKeyRun(
      db.index, format::HashKeyWord("K" + test_support::GeneratedKey(77)));
  EXPECT_EQ(run.count, 1u);
  EXPECT_EQ(db.index.reads, 6u);
  EXPECT_LE(db.index.bytes_read, 8u * (5 + 469));
  // The 31 nodes of the 5 levels are read the first time they are met.
  db.index.reads = 0;
  for (std::uint32_t k = 0; k < 15000; k += 7) {
    FindKeyRun(db.index,
               format::HashKeyWord("K" + test_support::GeneratedKey(k)));
  }
  EXPECT_LE(db.index.reads, 2u * (15000 / 7 + 1) + 31 - 5);
  for (std::uint32_t k = 0; k < 15000; k += 7) {
    std::int32_t key_hash =
        format::HashKeyWord("K" + test_support::GeneratedKey(k));
    db.index.reads = 0;
    db.index.bytes_read = 0;
    run = FindKeyRun(db.index, key_hash);
    ASSERT_EQ(run.count, 1u);
    EXPECT_EQ(run.known, 1u);  // the run comes with the search
    // The block, and the 64 entries after it for a run at its very end.
    EXPECT_LE(db.index.reads, 2u);
    EXPECT_LE(db.index.bytes_read, 8u * (469 + 64));
  }
  CloseDatabase(db);
}

// A run of many words maps each file, then finds every entry and record
// there without a read, printing what the reads per probe print.
TEST(LookupTest, ManyLookupsFromTheWholeFilesPrintTheSame) {
  test_support::TempDatabase t(
      test_support::BuildTestDatabase(test_support::GeneratedRecords(15000)));
  Output by_probe = test_support::KeptOutput();
  Output whole = test_support::KeptOutput();
  Database probed, read_whole;
  OpenDatabase(by_probe, t.base, probed);
  OpenDatabase(whole, t.base, read_whole);
  MapDatabaseWhole(read_whole);
  ASSERT_TRUE(read_whole.index.whole.mapped);
  EXPECT_EQ(read_whole.index.whole.size, read_whole.index.size);
  ASSERT_TRUE(read_whole.data.whole.mapped);
  EXPECT_EQ(read_whole.data.whole.size, read_whole.data.size);
  for (std::uint32_t k = 0; k < 15000; k += 7) {
    std::string word = "K" + test_support::GeneratedKey(k);
    EXPECT_TRUE(LookUpWord(by_probe, probed, word, false));
    EXPECT_TRUE(LookUpWord(whole, read_whole, word, false));
  }
  EXPECT_FALSE(LookUpWord(by_probe, probed, "NOKEY", false));
  EXPECT_FALSE(LookUpWord(whole, read_whole, "NOKEY", false));
  EXPECT_EQ(whole.text, by_probe.text);
  EXPECT_EQ(read_whole.index.reads, 0u);
  EXPECT_EQ(read_whole.data.reads, 0u);
  CloseDatabase(probed);
  CloseDatabase(read_whole);
}

// A mapped data file cut shorter under the run (rewritten in place by
// another program) ends it with a message, not a crash by SIGBUS.
TEST(LookupTest, AMappedFileCutShorterEndsTheRun) {
  test_support::TempDatabase t(
      test_support::BuildTestDatabase(test_support::GeneratedRecords(3000)));
  Output out = test_support::KeptOutput();
  Database db;
  OpenDatabase(out, t.base, db);
  MapDatabaseWhole(db);
  ASSERT_TRUE(db.data.whole.mapped);
  EXPECT_EXIT(
      {
        if (truncate((t.base + ".DBS").c_str(), 0) != 0) _exit(9);
        LookUpWord(out, db, "K" + test_support::GeneratedKey(2999), false);
      },
      ::testing::ExitedWithCode(kExitTrouble),
      "^dbfind: .*/FRUIT\\.DBS: the file became shorter while it was read, "
      "or could not be read\n$");
  CloseDatabase(db);
}

// A long record that starts in the window is completed, not read again.
TEST(LookupTest, ALongRecordIsReadOnce) {
  test_support::TestDatabase built = test_support::BuildTestDatabase(
      {{{"LONG"},
        test_support::TextRecord(2, 0, {},
                                 {std::string(255, 'a'), std::string(255, 'b'),
                                  std::string(255, 'c')})},
       {{"NEXT"}, test_support::SingleLineRecord("next")}});
  test_support::TempDatabase t(built);
  Output out = test_support::KeptOutput();
  Database db;
  OpenDatabase(out, t.base, db);
  EXPECT_TRUE(LookUpWord(out, db, "LONG", false));
  // 512 bytes with the header, the rest of the record, then the next
  // record's header: every byte of the file once.
  EXPECT_EQ(db.data.reads, 3u);
  EXPECT_EQ(db.data.bytes_read, built.data.size());
  CloseDatabase(db);
}

// The window starts at a page and grows for a longer record, keeping what
// it read: records below, at and above the page are each read once.
TEST(LookupTest, RecordsLongerThanTheFirstWindowAreReadOnce) {
  for (std::size_t lines : {3u, 13u, 14u, 20u, 200u}) {
    test_support::TestDatabase built = test_support::BuildTestDatabase(
        {{{"LONG"},
          test_support::TextRecord(
              2, 0, {},
              std::vector<std::string>(lines, std::string(255, 'a')))},
         {{"NEXT"}, test_support::SingleLineRecord("next")}});
    test_support::TempDatabase t(built);
    Output out = test_support::KeptOutput();
    Database db;
    OpenDatabase(out, t.base, db);
    EXPECT_TRUE(LookUpWord(out, db, "LONG", false)) << lines;
    EXPECT_EQ(db.data.reads, 3u) << lines;
    EXPECT_EQ(db.data.bytes_read, built.data.size()) << lines;
    EXPECT_NE(out.text.find("  line " + std::to_string(lines) + ": \"aaa"),
              std::string::npos)
        << lines;
    CloseDatabase(db);
  }
}

TEST(LookupTest, RunsAreFoundAtTheEndsOfTheSignedRange) {
  std::string index;
  const std::int32_t hashes[] = {INT_MIN, INT_MIN, -1, 0, 0, 0, 5, INT_MAX};
  for (std::int32_t h : hashes) {
    test_support::PutLittleEndian32(index, static_cast<std::uint32_t>(h));
    test_support::PutLittleEndian32(index, 0);
  }
  test_support::TempDatabase t({"", index, {}});
  Output out = test_support::KeptOutput();
  struct Case {
    std::int32_t hash;
    std::uint64_t first, count;
  } cases[] = {{INT_MIN, 0, 2}, {-1, 2, 1}, {0, 3, 3},          {5, 6, 1},
               {INT_MAX, 7, 1}, {1, 6, 0},  {INT_MIN + 1, 2, 0}};
  for (bool mapped : {false, true}) {
    Database db;
    OpenDatabase(out, t.base, db);
    if (mapped) MapDatabaseWhole(db);
    for (const Case& c : cases) {
      KeyRun run = FindKeyRun(db.index, c.hash);
      EXPECT_EQ(run.count, c.count) << c.hash << " mapped " << mapped;
      if (c.count > 0) {
        EXPECT_EQ(run.first, c.first) << c.hash << " mapped " << mapped;
      }
    }
    CloseDatabase(db);
  }
}

// Runs of every length from 1 to 40, and of 700, end in the block the
// search read, in the entries read after it, or by a second search: each
// is found whole, by reads and in a mapped index.
TEST(LookupTest, RunsOfEveryLengthAreFoundWhole) {
  std::string index;
  std::vector<std::uint64_t> firsts;
  std::uint32_t entries = 0;
  for (std::uint32_t length = 1; length <= 41; ++length) {
    firsts.push_back(entries);
    std::uint32_t n = length <= 40 ? length : 700;
    for (std::uint32_t i = 0; i < n; ++i, ++entries) {
      test_support::PutLittleEndian32(index, 2 * length);  // gaps between
      test_support::PutLittleEndian32(index, entries);
    }
  }
  test_support::TempDatabase t({"", index, {}});
  Output out = test_support::KeptOutput();
  for (bool mapped : {false, true}) {
    Database db;
    OpenDatabase(out, t.base, db);
    if (mapped) MapDatabaseWhole(db);
    for (std::uint32_t length = 1; length <= 41; ++length) {
      KeyRun run = FindKeyRun(db.index, static_cast<std::int32_t>(2 * length));
      EXPECT_EQ(run.first, firsts[length - 1])
          << length << " mapped " << mapped;
      EXPECT_EQ(run.count, length <= 40 ? length : 700u)
          << length << " mapped " << mapped;
      EXPECT_EQ(
          FindKeyRun(db.index, static_cast<std::int32_t>(2 * length + 1)).count,
          0u);
    }
    CloseDatabase(db);
  }
}

TEST(LookupTest, LongRunsAreFoundWhole) {
  std::string index;
  for (std::uint32_t i = 0; i < 2000; ++i) {
    test_support::PutLittleEndian32(
        index, i / 700);  // runs of 700, 700 and 600 entries
    test_support::PutLittleEndian32(index, i);
  }
  test_support::TempDatabase t({"", index, {}});
  Output out = test_support::KeptOutput();
  for (bool mapped : {false, true}) {
    Database db;
    OpenDatabase(out, t.base, db);
    if (mapped) MapDatabaseWhole(db);
    for (std::uint32_t h = 0; h < 3; ++h) {
      KeyRun run = FindKeyRun(db.index, static_cast<std::int32_t>(h));
      EXPECT_EQ(run.first, 700u * h) << mapped;
      EXPECT_EQ(run.count, h < 2 ? 700u : 600u) << mapped;
    }
    EXPECT_EQ(FindKeyRun(db.index, 3).count, 0u);
    EXPECT_EQ(FindKeyRun(db.index, -1).count, 0u);
    CloseDatabase(db);
  }
}

struct LookUpResult {
  bool found;
  std::string text;
  std::string warnings;
};

LookUpResult LookUpIn(const test_support::TestDatabase& built,
                      std::string_view word, bool hex = false) {
  test_support::TempDatabase t(built);
  Output out = test_support::KeptOutput();
  Database db;
  OpenDatabase(out, t.base, db);
  db.data.reads = 0;
  bool found = LookUpWord(out, db, word, hex);
  CloseDatabase(db);
  return {found, out.text, test_support::WithoutDir(out.kept_warnings, t.dir)};
}

LookUpResult LookUp(const std::vector<test_support::TestRecord>& records,
                    std::string_view word, bool hex = false) {
  return LookUpIn(test_support::BuildTestDatabase(records), word, hex);
}

TEST(LookupTest, AWordLeadsToItsRecordDecoded) {
  LookUpResult r = LookUp(test_support::FruitRecords(), "PEAR");
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.text,
            "\"PEAR\": KeyHash -2147166457, 1 record\n"
            "record at 20: Type 2, Param 7, Words 1, Length 50, Lines 2\n"
            "  word 1: \"GREEN\"\n"
            "  line 1: \"Pears grow on trees.\"\n"
            "  line 2: \"Ripe in autumn\"\n");
  EXPECT_EQ(LookUp(test_support::FruitRecords(), "FRUIT").text,
            "\"FRUIT\": KeyHash -2138171273, 1 record\n"
            "record at 0: Type 0, Param 0, Words 0, Length 20, Lines 1\n"
            "  line 1: \"A red fruit\"\n");
}

// An entry moved into the middle of a record can hit bytes that read as a
// record; what follows them is no record, and the lookup warns.
TEST(LookupTest, ARecordThatNoRecordFollowsIsPrintedWithAWarning) {
  std::string inner = std::string("\0\0\0\x08\0\0\0\0", 8) +  // header only
                      std::string(8, '\xFF');                 // no header
  test_support::TestDatabase built = test_support::BuildTestDatabase(
      {{{"A"}, test_support::SingleLineRecord(inner)},
       {{"B"}, test_support::SingleLineRecord("b")}});
  for (const char* word : {"A", "B"}) {
    LookUpResult r = LookUpIn(built, word);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.warnings, "") << word;  // every record is followed
  }
  // The entries are A (KeyOffset 0) and B (25); B is moved to 9.
  built.index[12] = 9;
  LookUpResult r = LookUpIn(built, "B");
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.text,
            "\"B\": KeyHash -2147483645, 1 record\n"
            "record at 9: Type 0, Param 0, Words 0, Length 8, Lines 0 "
            "(header only)\n");
  EXPECT_EQ(r.warnings,
            "dbfind: FRUIT.IDX: offset 8: KeyOffset 9 may not lead to the "
            "start of a record: no record follows the one there, so the index "
            "may not belong to FRUIT.DBS (dbfind --check tells more)\n");
}

TEST(LookupTest, AMissingWordIsNotFound) {
  LookUpResult r = LookUp(test_support::FruitRecords(), "PEACH");
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.text, "\"PEACH\": KeyHash -2143774289, not found\n");
  EXPECT_FALSE(LookUp({}, "").found);  // an empty database
}

// The word's line quotes it as record text is quoted: a plain word as it
// is, a quote, a backslash and other bytes escaped, whatever the length.
TEST(LookupTest, TheWordIsQuotedInItsLine) {
  struct Case {
    std::string_view word;
    const char* quoted;
  } cases[] = {
      {"PEAR", "\"PEAR\""},
      {"A\"B", "\"A\\\"B\""},
      {"A\\B", "\"A\\\\B\""},
      {"A\x01", "\"A\\x01\""},
      {"", "\"\""},
      {std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ"
                        "ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
       "\"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ"
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ\""},
  };
  for (const Case& c : cases) {
    LookUpResult r = LookUp(test_support::FruitRecords(), c.word);
    EXPECT_EQ(r.text.substr(0, r.text.find(':')), c.quoted) << c.word;
  }
}

TEST(LookupTest, ARunLeadingToSeveralRecordsSaysSo) {
  // A1 and AB share a KeyHash; APPLE is the key of two records.
  std::vector<test_support::TestRecord> records = {
      {{"A1"}, test_support::SingleLineRecord("one")},
      {{"APPLE", "APPLE"}, test_support::SingleLineRecord("two")},
      {{"AB", "APPLE"}, test_support::SingleLineRecord("three")},
  };
  LookUpResult r = LookUp(records, "AB");
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.text,
            "\"AB\": KeyHash -2147483594, 2 records (more than one record has "
            "this KeyHash: different words can share it)\n"
            "record at 0: Type 0, Param 0, Words 0, Length 12, Lines 1\n"
            "  line 1: \"one\"\n"
            "record at 24: Type 0, Param 0, Words 0, Length 14, Lines 1\n"
            "  line 1: \"three\"\n");
  // The record with APPLE twice on its key line is printed once.
  r = LookUp(records, "APPLE");
  EXPECT_NE(r.text.find(", 2 records"), std::string::npos);
  EXPECT_NE(r.text.find("record at 12:"), std::string::npos);
  EXPECT_EQ(r.text.find("record at 12:"), r.text.rfind("record at 12:"));
}

TEST(LookupTest, IconBytesAreCountedOrDumped) {
  EXPECT_NE(LookUp(test_support::FruitRecords(), "LOGO")
                .text.find("  icon: 32 bytes\n"),
            std::string::npos);
  EXPECT_NE(LookUp(test_support::FruitRecords(), "LOGO", true)
                .text.find("    0010  a5 a5 a5 a5"),
            std::string::npos);
}

TEST(LookupTest, ADamagedRecordEndsTheRunNamingFileAndOffset) {
  test_support::TestDatabase built =
      test_support::BuildTestDatabase(test_support::FruitRecords());
  struct Case {
    const char* name;
    test_support::TestDatabase db;
    const char* message;
  } cases[] = {
      {"index past the data", built,
       "offset 134: the offset is at or past the end of the file \\(size "
       "134\\)"},
      {"ShortString past its record", built,
       "offset 8: a ShortString of 200 characters runs past the end of the "
       "record at 0 \\(Length 20\\) \\(reached from .*FRUIT.IDX offset 16;"},
      {"truncated data", built,
       "offset 20: record Length 50 runs past the end"},
  };
  cases[0].db.data.resize(134);  // EMPTY's record is gone
  cases[1].db.data[8] = static_cast<char>(200);
  cases[2].db.data.resize(60);
  const char* words[] = {"EMPTY", "APPLE", "PEAR"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].name);
    test_support::TempDatabase t(cases[i].db);
    Output out = test_support::KeptOutput();
    Database db;
    OpenDatabase(out, t.base, db);
    common::Failure failure =
        test_support::FailureOf([&] { LookUpWord(out, db, words[i], false); });
    EXPECT_EQ(failure.number, 2);
    EXPECT_TRUE(test_support::MessageMatches(
        failure, "dbfind",
        std::string("^dbfind: .*FRUIT.DBS: ") + cases[i].message));
    CloseDatabase(db);
  }
}

TEST(LookupTest, ALookupReadsOnlyWhatItPrints) {
  test_support::TestDatabase built =
      test_support::BuildTestDatabase(test_support::GeneratedRecords(15000));
  test_support::TempDatabase t(built);
  Output out = test_support::KeptOutput();
  Database db;
  OpenDatabase(out, t.base, db);
  db.data.reads = 0;
  EXPECT_TRUE(
      LookUpWord(out, db, "K" + test_support::GeneratedKey(1234), false));
  EXPECT_EQ(db.data.reads, 1u);  // a short record comes with its header
  EXPECT_LE(db.data.window_length, 512u);
  CloseDatabase(db);
}

}  // namespace

}  // namespace dbfind
