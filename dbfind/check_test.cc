/*
 * Tests CheckDatabase by building small databases in memory, damaging copies of them and comparing
 * the whole report text. Most tests go through Check, which writes the pair to a temporary place,
 * opens it, checks it and closes it again. The expected lines follow the order of the work: first
 * what the pass over the index finds, then what the walk along the records finds, then advice and
 * the summary. Offsets in those lines are byte positions in the example files, so a change to the
 * example records changes nearly all of them.
 */
#include "dbfind/check.h"

#include <gtest/gtest.h>
#include <random>

#include "tests/support/caught_failure.h"
#include "tests/support/dbfind_support.h"

namespace dbfind {

namespace {

struct CheckResult {
  std::uint64_t problems;
  std::string text;
  // Lets a test see how often the index was read, which the report text does not show.
  std::uint64_t index_bytes_read;
};

// Failures of opening are not caught here, so this serves databases whose two files both exist.
// The name FRUIT is passed apart from the path because CheckDatabase uses it for the summary line
// alone.
CheckResult Check(const test_support::TestDatabase& built) {
  test_support::TempDatabase t(built);
  Output out = test_support::KeptOutput();
  Database db;
  OpenDatabase(out, t.base, db);
  std::uint64_t problems = CheckDatabase(out, db, "FRUIT");
  CloseDatabase(db);
  // The directory is taken out of the text so that the expected lines can name plain FRUIT.DBS and
  // FRUIT.IDX.
  return {problems, test_support::WithoutDir(out.text, t.dir),
          db.index.bytes_read};
}

// Overwrites the KeyOffset of an entry, counted from 0, in bytes 4 to 7 of its 8, lowest byte
// first. Entry 1 with offset 25 puts 25, 0, 0, 0 at bytes 12 to 15. The KeyHash stays as it was,
// so the order of the index remains sound and only the offset is at fault.
void SetEntryOffset(test_support::TestDatabase& db, std::size_t entry,
                    std::uint32_t offset) {
  for (std::size_t i = 0; i < 4; ++i) {
    db.index[entry * 8 + 4 + i] = static_cast<char>(offset >> (8 * i));
  }
}

TEST(CheckTest, SoundDatabasesPass) {
  // There is one entry more than there are records because APPLE and FRUIT both lead to the record
  // at 0.
  EXPECT_EQ(
      Check(test_support::BuildTestDatabase(test_support::FruitRecords())).text,
      "FRUIT: sound: 6 index entries, 5 records, 142 bytes of data\n");
  // Two empty files are a sound database: neither the index pass nor the walk has anything to
  // visit.
  EXPECT_EQ(Check({"", "", {}}).text,
            "FRUIT: sound: 0 index entries, 0 records, 0 bytes of data\n");
  // Each record needs an entry, so an index for this many records is longer than the 8192 entries
  // CheckIndexAlone reads at a time, and the order check must carry over from one chunk to the
  // next.
  test_support::TestDatabase built =
      test_support::BuildTestDatabase(test_support::GeneratedRecords(15000));
  CheckResult big = Check(built);
  // The text is cut to 2000 characters because a failure here could print a line for each of
  // thousands of entries.
  EXPECT_EQ(big.problems, 0u) << big.text.substr(0, 2000);
  // One pass over the index serves its own checks and the walk beside the
  // records.
  EXPECT_EQ(big.index_bytes_read, built.index.size());
}

// The sorted index of the example: LOGO, PEAR, APPLE, FRUIT, EMPTY, FRUITS
// (KeyOffsets 94, 20, 0, 0, 134, 70).
TEST(CheckTest, DamagedCopiesFailWithEveryProblemAndItsOffset) {
  // Stays untouched; each case damages its own copy. The records start at 0, 20, 70, 94 and 134,
  // with Lengths 20, 50, 24, 40 and 8, 142 bytes together.
  const test_support::TestDatabase sound =
      test_support::BuildTestDatabase(test_support::FruitRecords());
  struct Case {
    const char* name;
    test_support::TestDatabase db;
    std::vector<std::string> lines;  // every problem line, in order
  };
  std::vector<Case> cases;
  // Applies `damage` to a fresh copy of the sound pair, so cases cannot affect one another and may
  // be added in any order.
  auto add = [&](const char* name, auto damage,
                 std::vector<std::string> lines) {
    Case c{name, sound, std::move(lines)};
    damage(c.db);
    cases.push_back(std::move(c));
  };
  // Byte 23 is the low byte of the Length of the record at 20. With 51 instead of 50 the walk goes
  // on at 71, one byte into the next record, and finds no usable header there. The entry for 70
  // now falls inside the longer record, and those for 94 and 134 lie past the break.
  add("a byte changed in a Length",
      [](test_support::TestDatabase& db) { db.data[23] = 51; },
      {"FRUIT.DBS: offset 70: 1 byte after the last ShortString of the "
       "record at 20 (Length 51)",
       "FRUIT.IDX: offset 40: KeyOffset 70 is not the start of a record: it "
       "falls inside the record at 20 (Length 51)",
       "FRUIT.DBS: offset 71: record Length 0 is less than the 8 bytes of its "
       "header",
       "FRUIT.DBS: offset 71: 2 index entries lead to this offset or beyond, "
       "past the break in the chain of records, and cannot be checked"});
  // The entry for 134 leads exactly to the broken record. It is still counted as beyond the break,
  // since a record that cannot be read takes no entries from the stream.
  add("a Length below 8",
      [](test_support::TestDatabase& db) { db.data[137] = 7; },
      {"FRUIT.DBS: offset 134: record Length 7 is less than the 8 bytes of "
       "its header",
       "FRUIT.DBS: offset 134: 1 index entry leads to this offset or beyond, "
       "past the break in the chain of records, and cannot be checked"});
  // The entry for 134 is reported by the index pass as past the end, so the count after the break
  // leaves it out and names only the one for 94.
  add("a truncated data file",
      [](test_support::TestDatabase& db) { db.data.resize(130); },
      {"FRUIT.IDX: offset 32: KeyOffset 134 is past the end of FRUIT.DBS "
       "(size 130)",
       "FRUIT.DBS: offset 94: record Length 40 runs past the end of the file "
       "(size 130)",
       "FRUIT.DBS: offset 94: 1 index entry leads to this offset or beyond, "
       "past the break in the chain of records, and cannot be checked"});
  // Offset 134 is still below the new size 139, so the index pass accepts that entry and the walk
  // reports the break instead.
  add("a data file cut in a header",
      [](test_support::TestDatabase& db) { db.data.resize(139); },
      {"FRUIT.DBS: offset 134: the last 5 bytes are too few for a record "
       "header",
       "FRUIT.DBS: offset 134: 1 index entry leads to this offset or beyond, "
       "past the break in the chain of records, and cannot be checked"});
  // 45 bytes hold 5 whole entries and 5 bytes more. The sixth entry, FRUITS, is lost, which leaves
  // the record at 70 without one.
  add("an index cut inside an entry",
      [](test_support::TestDatabase& db) { db.index.resize(45); },
      {"FRUIT.IDX: offset 40: 5 bytes after the last whole entry: the size 45 "
       "is not a multiple of 8",
       "FRUIT.DBS: offset 70: no index entry leads to the record at 70"});
  // The size is a multiple of 8 again, so the loss shows only through the record that has no
  // entry.
  add("an index cut by a whole entry",
      [](test_support::TestDatabase& db) { db.index.resize(40); },
      {"FRUIT.DBS: offset 70: no index entry leads to the record at 70"});
  // LOGO sums to 268774 and PEAR to 317190 above the lowest hash, so PEAR must come second. Only
  // one line results, because APPLE in third place is greater than both. The walk finds nothing,
  // as it takes the entries in KeyOffset order.
  add("two index entries swapped",
      [](test_support::TestDatabase& db) {
        std::string first = db.index.substr(0, 8);
        db.index.replace(0, 8, db.index.substr(8, 8));
        db.index.replace(8, 8, first);
      },
      {"FRUIT.IDX: offset 8: KeyHash -2147214873 is less than the KeyHash "
       "-2147166457 of the entry before it"});
  // The missing entry is reported before the stray one: the walk notices 25 only when it reaches
  // the next record, at 70.
  add("an offset into the middle of a record",
      [](test_support::TestDatabase& db) { SetEntryOffset(db, 1, 25); },
      {"FRUIT.DBS: offset 20: no index entry leads to the record at 20",
       "FRUIT.IDX: offset 8: KeyOffset 25 is not the start of a record: it "
       "falls inside the record at 20 (Length 50)"});
  // No record follows the last one, so this stray entry is found by the sweep after the walk has
  // ended.
  add("an offset into the last record",
      [](test_support::TestDatabase& db) { SetEntryOffset(db, 4, 140); },
      {"FRUIT.DBS: offset 134: no index entry leads to the record at 134",
       "FRUIT.IDX: offset 32: KeyOffset 140 is not the start of a record: it "
       "falls inside the record at 134 (Length 8)"});
  // 142 equals the size of the data file, the smallest offset that counts as past the end.
  add("an index pointing past the data file",
      [](test_support::TestDatabase& db) { SetEntryOffset(db, 0, 142); },
      {"FRUIT.IDX: offset 0: KeyOffset 142 is past the end of FRUIT.DBS "
       "(size 142)",
       "FRUIT.DBS: offset 94: no index entry leads to the record at 94"});
  // The record at 0 ends at 20. A string whose length byte is at 8 can have at most 11 characters
  // there, so 12 is the first length that does not fit.
  add("a ShortString running past its record",
      [](test_support::TestDatabase& db) { db.data[8] = 12; },
      {"FRUIT.DBS: offset 8: a ShortString of 12 characters runs past the end "
       "of the record at 0 (Length 20)"});
  // With no data even KeyOffset 0 is past the end. The lines come in index order, not in KeyOffset
  // order, and the walk adds none.
  add("an empty data file",
      [](test_support::TestDatabase& db) { db.data.clear(); },
      {"FRUIT.IDX: offset 0: KeyOffset 94 is past the end of FRUIT.DBS (size 0)",
       "FRUIT.IDX: offset 8: KeyOffset 20 is past the end of FRUIT.DBS (size 0)",
       "FRUIT.IDX: offset 16: KeyOffset 0 is past the end of FRUIT.DBS (size 0)",
       "FRUIT.IDX: offset 24: KeyOffset 0 is past the end of FRUIT.DBS (size 0)",
       "FRUIT.IDX: offset 32: KeyOffset 134 is past the end of FRUIT.DBS (size "
       "0)",
       "FRUIT.IDX: offset 40: KeyOffset 70 is past the end of FRUIT.DBS (size "
       "0)"});
  add("an empty index",
      [](test_support::TestDatabase& db) { db.index.clear(); },
      {"FRUIT.DBS: offset 0: no index entry leads to the record at 0",
       "FRUIT.DBS: offset 20: no index entry leads to the record at 20",
       "FRUIT.DBS: offset 70: no index entry leads to the record at 70",
       "FRUIT.DBS: offset 94: no index entry leads to the record at 94",
       "FRUIT.DBS: offset 134: no index entry leads to the record at 134"});
  // Only the body is at fault: the Length is unchanged, so the chain and the entries still agree
  // and the walk goes on to the end.
  add("an index item's Words changed",
      [](test_support::TestDatabase& db) { db.data[72] = 4; },
      {"FRUIT.DBS: offset 72: the index item holds 3 words, but Words is 4 "
       "(not 3)"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckResult r = Check(c.db);
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\n";
    // The number of expected lines serves as the expected problem count too. This holds because
    // each problem writes one line and no case stores a line feed, which would add warnings that
    // are not counted.
    expected += "FRUIT: " + std::to_string(c.lines.size()) +
                (c.lines.size() == 1 ? " problem\n" : " problems\n");
    EXPECT_EQ(r.text, expected);
    EXPECT_EQ(r.problems, c.lines.size());
  }
}

// Garbage of every kind is reported, never read past: run under the
// sanitizers this catches any read outside a buffer.
TEST(CheckTest, GarbageIsReportedWithoutCrashing) {
  // The fixed seed makes every run try the same 300 databases, so a failure can be repeated.
  std::mt19937 random(11);
  const test_support::TestDatabase sound =
      test_support::BuildTestDatabase(test_support::FruitRecords());
  for (int round = 0; round < 300; ++round) {
    test_support::TestDatabase db = sound;
    // Every third round replaces both files by random bytes of random sizes, down to empty. The
    // others change 1 to 4 bytes of the sound pair, which leaves enough intact for the walk to get
    // past the first header.
    if (round % 3 == 0) {
      db.data.resize(random() % 400);
      for (char& c : db.data) c = static_cast<char>(random());
      db.index.resize(random() % 100);
      for (char& c : db.index) c = static_cast<char>(random());
    } else {
      for (int flips = 1 + round % 4; flips > 0; --flips) {
        std::string& file = random() % 2 ? db.data : db.index;
        // The remainder is defined because neither file is empty in this branch: 142 and 48 bytes.
        // The new byte may equal the old one, so such a round can even stay sound.
        file[random() % file.size()] = static_cast<char>(random());
      }
    }
    CheckResult r = Check(db);
    // Matches the summary line alone, as problem lines begin with FRUIT.DBS or FRUIT.IDX. Reaching
    // it shows that the check ran to its end, whatever it found.
    EXPECT_NE(r.text.find("FRUIT: "), std::string::npos);
  }
}

// Does without Check because the index must be made older after the files are written and before
// they are opened. The contents are sound, so the age is the one problem counted.
TEST(CheckTest, AnIndexOlderThanTheDataFileIsAProblem) {
  test_support::TempDatabase t(
      test_support::BuildTestDatabase(test_support::FruitRecords()));
  test_support::MakeOlder(t.base + ".IDX", 1);
  Output out = test_support::KeptOutput();
  Database db;
  OpenDatabase(out, t.base, db);
  EXPECT_EQ(CheckDatabase(out, db, "FRUIT"), 1u);
  CloseDatabase(db);
  EXPECT_EQ(test_support::WithoutDir(out.text, t.dir),
            "FRUIT.IDX: offset 0: modified before FRUIT.DBS: the index may be "
            "left from an earlier data file (compile the source again)\n"
            "FRUIT: 1 problem\n");
}

// Line feeds in stored strings are well-formed but most often come from a
// source with Linux line ends: a warning per record and one piece of
// advice, and the files stay sound.
TEST(CheckTest, StoredLineFeedsAreWarnedAboutButNoProblem) {
  // A string counts once however many line feeds it holds, so the first record adds 1, not 2. The
  // second record has two such strings, at 25 and 34, and its warning gives the offset of the
  // first. Together the records give 1 + 2 + 1 = 4 for the closing advice, with nothing from the
  // icon.
  std::vector<test_support::TestRecord> records = {
      {{"A"}, test_support::SingleLineRecord("one\ntwo\n")},
      {{"B"},
       test_support::TextRecord(2, 0, {"W\nX"}, {"fine", "three\nfour"})},
      {{"C"}, test_support::IndexItemRecord(0, {"ok", "x\ny"})},
      {{"D"}, test_support::IconRecord(0, {}, "\n\n\n")},  // an icon's bytes
                                                           // are no text
      {{"E"}, test_support::SingleLineRecord("plain")},
  };
  CheckResult r = Check(test_support::BuildTestDatabase(records));
  EXPECT_EQ(r.problems, 0u);
  EXPECT_EQ(
      r.text,
      "FRUIT.DBS: offset 8: warning: 1 stored line or word of the record "
      "at 0 holds a line feed (byte 10)\n"
      "FRUIT.DBS: offset 25: warning: 2 stored lines or words of the "
      "record at 17 hold a line feed (byte 10)\n"
      "FRUIT.DBS: offset 56: warning: 1 stored line or word of the record "
      "at 45 holds a line feed (byte 10)\n"
      "FRUIT.DBS: warning: 4 stored lines or words hold line feeds: the "
      "source probably had Linux line ends (LF alone), which dbcomp reads "
      "as part of a line; compile it with dbcomp --lf\n"
      "FRUIT: sound: 5 index entries, 5 records, 85 bytes of data\n");
}

TEST(CheckTest, MissingFilesCannotBeRead) {
  test_support::TempDirectory temp;
  const std::string& dir = temp.path;
  Output out = test_support::KeptOutput();
  Database db;
  // Both files are missing here and the message names the .IDX, which shows that the index is
  // opened first.
  common::Failure none =
      test_support::FailureOf([&] { OpenDatabase(out, dir + "/NONE", db); });
  EXPECT_EQ(none.number, 2);
  EXPECT_TRUE(test_support::MessageMatches(
      none, "dbfind", "^dbfind: .*/NONE.IDX: No such file or directory\n$"));
  CloseDatabase(db);
  // Starts the second attempt from a fresh Database, so nothing left by the failed one can affect
  // it.
  db = Database{};
  // An empty index is enough to get past the first opening, so the failure must now come from the
  // missing .DBS.
  test_support::WriteFileBytes(dir + "/HALF.IDX", "");
  common::Failure half =
      test_support::FailureOf([&] { OpenDatabase(out, dir + "/HALF", db); });
  EXPECT_EQ(half.number, 2);
  EXPECT_TRUE(test_support::MessageMatches(
      half, "dbfind", "^dbfind: .*/HALF.DBS: No such file or directory\n$"));
  // The index was opened before the data file failed, so the half-open database is still closed.
  CloseDatabase(db);
}

}  // namespace

}  // namespace dbfind
