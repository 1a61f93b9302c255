// Round trips through the built compiler: sources compiled by dbcomp under
// a pseudo-terminal, then every key word looked up.
#include <gtest/gtest.h>
#include <fstream>
#include <set>
#include <sstream>

#include "dbfind/check.h"
#include "dbfind/lookup.h"
#include "format/key_hash.h"
#include "tests/support/dbfind_support.h"
#include "tests/support/pty_session.h"

#ifdef DBTOOLS_DBCOMP_PATH

namespace dbfind {

namespace {

// Compiles DIR/NAME.DBL with dbcomp, answering its prompt and both pauses.
void Compile(const std::string& dir, const std::string& name) {
  test_support::PtySession session;
  test_support::StartPty(session, DBTOOLS_DBCOMP_PATH, dir);
  ASSERT_TRUE(test_support::WaitForScreen(session, "  Source   filename : "))
      << session.screen;
  test_support::TypeKeys(session, name + "\r");
  ASSERT_TRUE(test_support::WaitForScreen(session, "swap = ", 60000))
      << session.screen;
  std::size_t after_sort = session.screen.find("swap = ");
  ASSERT_TRUE(test_support::WaitForScreen(session, "\r\n", 5000, after_sort));
  test_support::TypeKeys(session, "\r");
  // The listing ends with the last entry's line; the index file is closed
  // once the second Enter is read, which the console reads byte by byte.
  test_support::TypeKeys(session, "\r");
  ASSERT_EQ(test_support::FinishPty(session, 60000), 0) << session.screen;
}

// The key lines of a source whose records are all compiled, in order, as
// the words they enter.
std::vector<std::vector<std::string>> KeyLines(const std::string& source) {
  std::vector<std::vector<std::string>> lines;
  std::size_t start = 0;
  while (start < source.size()) {
    std::size_t end = source.find('\r', start);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(start, end - start);
    if (line == ".EOF" && !lines.empty()) break;
    if (!line.empty() && line[0] == ':') {
      format::WordList words;
      int n = ScanQueryWords(line.substr(1), words);
      std::vector<std::string> keys;
      for (int i = 1; i <= n; ++i) keys.emplace_back(words.word(i).view());
      lines.push_back(keys);
    }
    start = end + 2;  // CR LF
  }
  return lines;
}

// The offsets of the records of a sound data file, in file order.
std::vector<std::uint64_t> RecordOffsets(Database& db) {
  std::vector<std::uint64_t> offsets;
  RecordPlace place;
  for (std::uint64_t at = 0; at < db.data.size; at += place.header.length) {
    ReadRecordAt(db.data, at, place);
    EXPECT_TRUE(place.readable) << at;
    if (!place.readable) break;
    offsets.push_back(at);
  }
  return offsets;
}

// Every key word of key line i leads to record i, and the database passes
// the check; returns the set of KeyHash values of all keys.
std::set<std::int32_t> ExpectEveryKeyFound(const std::string& base,
                                           const std::string& source) {
  Output out = test_support::KeptOutput();
  Database db;
  OpenDatabase(out, base, db);
  EXPECT_EQ(CheckDatabase(out, db, "DB"), 0u) << out.text.substr(0, 3000);
  std::vector<std::vector<std::string>> key_lines = KeyLines(source);
  std::vector<std::uint64_t> offsets = RecordOffsets(db);
  EXPECT_EQ(offsets.size(), key_lines.size());
  std::set<std::int32_t> hashes;
  for (std::size_t i = 0; i < key_lines.size() && i < offsets.size(); ++i) {
    for (const std::string& key : key_lines[i]) {
      hashes.insert(format::HashKeyWord(key));
      KeyRun run = FindKeyRun(db.index, format::HashKeyWord(key));
      bool leads_to_its_record = false;
      for (std::uint64_t k = run.first; k < run.first + run.count; ++k) {
        if (ReadIndexEntry(db.index, k).key_offset == offsets[i]) {
          leads_to_its_record = true;
        }
      }
      EXPECT_TRUE(leads_to_its_record) << key << " of key line " << i;
    }
  }
  CloseDatabase(db);
  return hashes;
}

std::string LookUpText(const std::string& base, const std::string& argument,
                       bool& found) {
  Output out = test_support::KeptOutput();
  Database db;
  OpenDatabase(out, base, db);
  format::WordList words;
  found = true;
  int n = ScanQueryWords(argument, words);
  for (int i = 1; i <= n; ++i) {
    if (!LookUpWord(out, db, words.word(i).view(), false)) found = false;
  }
  CloseDatabase(db);
  return out.text;
}

TEST(RoundTripTest, TheBundledExample) {
  test_support::TempDirectory temp;
  const std::string& dir = temp.path;
  std::string source = test_support::ReadFileBytes(
      std::string(DBTOOLS_EXAMPLES_DIR) + "/FRUIT.DBL");
  ASSERT_FALSE(source.empty());
  test_support::WriteFileBytes(dir + "/FRUIT.DBL", source);
  test_support::WriteFileBytes(
      dir + "/LOGO.ICN", test_support::ReadFileBytes(
                             std::string(DBTOOLS_EXAMPLES_DIR) + "/LOGO.ICN"));
  Compile(dir, "FRUIT");
  std::set<std::int32_t> hashes = ExpectEveryKeyFound(dir + "/FRUIT", source);
  EXPECT_GE(hashes.size(), 10u);

  bool found;
  std::string text = LookUpText(dir + "/FRUIT", "cherry", found);
  EXPECT_TRUE(found);
  EXPECT_NE(text.find("  line 1: \"0 CHERRIES ARE SMALL AND RED\"\n"),
            std::string::npos)
      << text;
  text = LookUpText(dir + "/FRUIT", "logo", found);
  EXPECT_NE(text.find("  icon: 32 bytes\n"), std::string::npos) << text;
  for (const char* word : {"PEACH", "GRAPE", "APPL", "", "CHERRIES"}) {
    LookUpText(dir + "/FRUIT", word, found);
    EXPECT_EQ(found, hashes.count(format::HashKeyWord(word)) > 0) << word;
  }
}

// A source of thousands of keys: 4600 records of three keys each (written
// in lower case), in every record kind.
std::string GeneratedSource(std::uint32_t records) {
  std::ostringstream s;
  s << "Generated database\r\n";
  for (std::uint32_t r = 0; r < records; ++r) {
    s << ":k" << test_support::GeneratedKey(3 * r) << ", k"
      << test_support::GeneratedKey(3 * r + 1) << "/K"
      << test_support::GeneratedKey(3 * r + 2) << "\r\n";
    switch (r % 4) {
      case 0:
        s << "record " << r << "\r\n";
        break;
      case 1:
        s << ">2 7 w\r\nrecord " << r << "\r\nmore\r\n";
        break;
      case 2:
        s << ">1 0\r\nrecord " << r << " word\r\n";
        break;
      default:
        s << ".\r\n";
    }
  }
  s << ".EOF\r\n";
  return s.str();
}

TEST(RoundTripTest, GeneratedSourcesWithThousandsOfKeys) {
  const std::uint32_t kRecords = 4600;
  test_support::TempDirectory temp;
  const std::string& dir = temp.path;
  std::string source = GeneratedSource(kRecords);
  test_support::WriteFileBytes(dir + "/GEN.DBL", source);
  Compile(dir, "GEN");
  std::set<std::int32_t> hashes = ExpectEveryKeyFound(dir + "/GEN", source);
  EXPECT_EQ(hashes.size(), 3u * kRecords);

  // Each record holds the text that names it.
  bool found;
  for (std::uint32_t r = 0; r < kRecords; r += 251) {
    std::string text = LookUpText(
        dir + "/GEN", "K" + test_support::GeneratedKey(3 * r + 1), found);
    EXPECT_TRUE(found);
    std::string name = "\"record " + std::to_string(r);
    if (r % 4 == 2) name = "\"" + std::to_string(r) + "\"";
    if (r % 4 == 3) name = "(header only)";
    EXPECT_NE(text.find(name), std::string::npos) << r << text;
  }
  // Words that are no keys are not found, unless their KeyHash is a key's:
  // K1 hashes as KB does.
  for (std::uint32_t i = 0; i < 300; ++i) {
    std::string word = "Q" + test_support::GeneratedKey(i);
    LookUpText(dir + "/GEN", word, found);
    EXPECT_FALSE(found) << word;
  }
  std::string text = LookUpText(dir + "/GEN", "K1", found);
  EXPECT_TRUE(found);
  EXPECT_EQ(
      text.rfind("\"K1\": KeyHash " + std::to_string(format::HashKeyWord("KB")),
                 0),
      0u);
}

// The index of an earlier compilation beside a new data file (as a run
// stopped between the two files leaves them): the lookup finds the old
// offsets in the new data and must not pass the answer off as sound.
TEST(RoundTripTest, AnIndexLeftFromAnEarlierCompilationIsNotTrusted) {
  test_support::TempDirectory temp;
  const std::string& dir = temp.path;
  test_support::WriteFileBytes(
      dir + "/F.DBL",
      ":APPLE\r\nAn apple a day\r\n:PEAR\r\nA pear\r\n.EOF\r\n");
  Compile(dir, "F");
  std::string old_index = test_support::ReadFileBytes(dir + "/F.IDX");
  test_support::WriteFileBytes(
      dir + "/F.DBL", ":PEAR\r\nA pear\r\n:APPLE\r\nNo apples\r\n.EOF\r\n");
  Compile(dir, "F");
  test_support::ProgramResult r =
      test_support::RunProgram({dir + "/F", "apple"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("\"No apples\""), std::string::npos) << r.out;

  test_support::WriteFileBytes(dir + "/F.IDX", old_index);
  test_support::MakeOlder(dir + "/F.IDX", 60);
  r = test_support::RunProgram({dir + "/F", "apple"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("F.IDX: modified before " + dir + "/F.DBS"),
            std::string::npos)
      << r.err;
  r = test_support::RunProgram({"--check", dir + "/F.DBS"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find(dir + "/F: 3 problems"), std::string::npos) << r.out;
}

// A source whose head has CR LF line ends and whose text lines have LF
// alone compiles, but the lines hold line feeds: the check warns.
TEST(RoundTripTest, LineFeedsFromALinuxTextAreWarnedAbout) {
  test_support::TempDirectory temp;
  const std::string& dir = temp.path;
  test_support::WriteFileBytes(
      dir + "/F.DBL",
      ":APPLE\r\n>2 0\r\nAn apple a day\nkeeps the doctor away\n"
      ":PEAR\nA pear\n.EOF\n");
  Compile(dir, "F");
  test_support::ProgramResult r =
      test_support::RunProgram({"--check", dir + "/F"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("F.DBS: offset 8: warning: 1 stored line or word of "
                       "the record at 0 holds a line feed (byte 10)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("the source probably had Linux line ends"),
            std::string::npos);
  EXPECT_NE(r.out.find(dir + "/F: sound: 1 index entry, 1 record"),
            std::string::npos);
}

}  // namespace

#endif  // DBTOOLS_DBCOMP_PATH

}  // namespace dbfind
