/*
 * Runs the compile pass on small and very large sources and compares the data file byte for byte,
 * the KeyTable entry by entry and the console text. The fixture's Compile writes T.DBL, runs
 * CompilePass and keeps the screen; ExpectKeys then checks the table that the pass left behind.
 * Expected records are built by hand from the record builders, so offsets follow from the sizes of
 * the records before them. The later tests push the two limits, 15000 keys and 16000 bytes a
 * record, to the exact value and past it.
 */
#include "dbcomp/compile_pass.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbcomp/dialogue.h"
#include "format/key_hash.h"
#include "tests/support/caught_failure.h"
#include "tests/support/dbcomp_sources.h"
#include "tests/support/temp_files.h"
#include "tests/support/test_console.h"
#include "tests/support/test_database.h"

namespace dbcomp {

namespace {

// The record builders under short names: the tables below use them on
// nearly every line.
constexpr auto* S = &test_support::ShortBytes;
// The arguments are type, Param, Words and Lines, then the bytes after the header. A type line ">5
// 300 w" with one text line gives 5, 44, 1, 1, as Param is kept modulo 256.
constexpr auto* Record = &test_support::RecordBytes;

// Eight bytes long, so in the tables below a key line that follows such a first record has offset
// 8.
const std::string kHeaderOnly = test_support::HeaderOnlyRecord();

using Key = std::pair<std::string, std::uint32_t>;  // key word, KeyOffset

// Runs the compile pass in a fresh directory on the source T.DBL.
class CompilePassTest : public ::testing::Test {
 protected:
  // The state keeps its defaults: DOS line ends, upper-case icon names only, and no OutputBlock,
  // so each record is written by itself.
  void SetUp() override {
    AllocateWorkAreas(keys_, buffer_);
    FormFileNames("T", names_);
    // On the heap because the source's read buffer makes the state large.
    state_ = std::make_unique<CompileState>();
  }
  void TearDown() override { ReleaseWorkAreas(keys_, buffer_); }

  // Compiles `source` and returns the data file's bytes.
  std::string Compile(std::string_view source) {
    // The source must be there before the pass opens it. A test may call Compile again and again:
    // the pass sets the key count, the count of keys left out and the data position back to 0.
    test_support::WriteFileBytes("T.DBL", source);
    test_support::TestConsole test;
    test_support::OpenTestConsole(test);
    CompilePass(test.console, names_, keys_, buffer_, *state_);
    screen_ = test_support::ScreenText(test);
    test_support::CloseTestConsole(test);
    // CompilePass has closed the data file by now, so all its records can be read back.
    return test_support::ReadFileBytes("T.DBS");
  }

  // Compares hashes, as the table is filled with the hash of each word and not its text. A wrong
  // count returns from this helper before the loop, so no entry past the filled ones is read; the
  // calling test goes on.
  void ExpectKeys(const std::vector<Key>& expected) {
    ASSERT_EQ(keys_.key_count, expected.size());
    // Table entries count from 1 and the vector from 0, hence the k - 1.
    for (std::size_t k = 1; k <= expected.size(); ++k) {
      EXPECT_EQ(HashOf(keys_, k), format::HashKeyWord(expected[k - 1].first))
          << "entry " << k << " " << expected[k - 1].first;
      EXPECT_EQ(OffsetOf(keys_, k), expected[k - 1].second) << "entry " << k;
    }
  }

  // Built with the fixture, before SetUp, so the relative names T.DBL, T.DBS and the icon files
  // all fall in the fresh directory.
  test_support::EnteredDirectory dir_;
  KeyTable keys_;
  RecordBuffer buffer_;
  FileNames names_;
  std::unique_ptr<CompileState> state_;
  // The console text of the last Compile, replaced by each call.
  std::string screen_;
};

TEST_F(CompilePassTest, WorkedExample) {
  // The pass opens the icon file while it builds the record, so it has to exist before Compile.
  test_support::WriteFileBytes("LOGO.ICN", test_support::LogoIcon());
  std::string data = Compile(test_support::kWorkedExample);

  std::string expected = test_support::WorkedExampleData();
  ASSERT_EQ(expected.size(), 142u);
  EXPECT_EQ(data, expected);

  // Literal values, not calls of HashKeyWord: a changed hash fails here, while ExpectKeys would
  // change along with it.
  std::uint32_t bits[] = {0x80264112u, 0x808E1877u, 0x8004D707u,
                          0x8E02B557u, 0x800419E7u, 0x80B3DB48u};
  // The first key line has two words, so entries 1 and 2 share offset 0. The five records are 20,
  // 50, 24, 40 and 8 bytes long, which makes the 142 above.
  std::uint32_t offsets[] = {0, 0, 20, 70, 94, 134};
  ASSERT_EQ(keys_.key_count, 6);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(static_cast<std::uint32_t>(HashOf(keys_, k)), bits[k - 1]);
    EXPECT_EQ(OffsetOf(keys_, k), offsets[k - 1]);
  }
  // Four lines for five records: the last is a header only, and such a record writes nothing to
  // the console.
  EXPECT_EQ(screen_,
            "Single line data item\r\nText item\r\nIndex item\r\n"
            "Icon LOGO\r\n");
}

// Each case is a whole source. Several rest on which line is left in the SourceLine: after ">:b c"
// the normalised type line ":B C" is stored as a single line and, still starting with a colon, is
// then taken as the next key line. Its words B and C both get offset 8 + 1 + 4 = 13.
TEST_F(CompilePassTest, LineKindsAndRecordKinds) {
  // An icon of no bytes is accepted and leaves a record of the header alone.
  test_support::WriteFileBytes("ZERO.ICN", "");
  test_support::WriteFileBytes("PIC.ICN", "\x01\x02\x03");
  // A key line without words has an empty key name, so its icon file name is the extension alone.
  test_support::WriteFileBytes(".ICN", "\x07");
  struct Case {
    const char* name;
    std::string source;
    // Data with zero bytes written as a literal needs an explicit length, as in the nine-byte
    // record below; a plain literal would end at the first zero.
    std::string data;
    // In source order. Words of one key line share the offset of its record, and a key line
    // without words still makes one entry, for the empty word.
    std::vector<Key> keys;
    // One line per item built. Header-only records and type 3 text items add none.
    std::string screen;
  } cases[] = {
      {"empty source", "", "", {}, ""},
      {"no key lines", "one\r\ntwo\r\n.EOF\r\n", "", {}, ""},
      {"end line first does not end the pass",
       ".EOF\r\n:A\r\nx\r\n",
       Record(0, 0, 0, 1, S("x")),
       {{"A", 0}},
       "Single line data item\r\n"},
      {"key line after key line: header-only",
       ":A\r\n:B\r\nx\r\n",
       kHeaderOnly + Record(0, 0, 0, 1, S("x")),
       {{"A", 0}, {"B", 8}},
       "Single line data item\r\n"},
      {"key line then end line: header-only, pass ends",
       ":A\r\n.EOF\r\n:B\r\nx\r\n",
       kHeaderOnly,
       {{"A", 0}},
       ""},
      {"lower-case or blank-ended end line is no end line",
       ":A\r\n.EOF \r\n.eof\r\n:B\r\n.eof\r\n:C\r\nx\r\n",
       kHeaderOnly + kHeaderOnly + Record(0, 0, 0, 1, S("x")),
       {{"A", 0}, {"B", 8}, {"C", 16}},
       "Single line data item\r\n"},
      {"end line inside items is a dot line",
       ":A\r\n>1 0\r\nw1\r\n.EOF\r\nw2\r\n:B\r\n>2 0\r\nl1\r\n.EOF\r\nl2\r\n",
       Record(1, 0, 2, 0, S("w1") + S("w2")) +
           Record(2, 0, 0, 2, S("l1") + S("l2")),
       {{"A", 0}, {"B", 14}},
       "Index item\r\nText item\r\n"},
      {"key line without words",
       ":\r\nx\r\n:, ;\r\ny\r\n",
       Record(0, 0, 0, 1, S("x")) + Record(0, 0, 0, 1, S("y")),
       {{"", 0}, {"", 10}},
       "Single line data item\r\nSingle line data item\r\n"},
      {"key words: lower case normalised, 25 words give 20 entries",
       ":a b c d e f g h i j k l m n o p q r s t u v w x y\r\nx\r\n",
       Record(0, 0, 0, 1, S("x")),
       {{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}, {"E", 0}, {"F", 0}, {"G", 0},
        {"H", 0}, {"I", 0}, {"J", 0}, {"K", 0}, {"L", 0}, {"M", 0}, {"N", 0},
        {"O", 0}, {"P", 0}, {"Q", 0}, {"R", 0}, {"S", 0}, {"T", 0}},
       "Single line data item\r\n"},
      {"key word of 25 characters hashed on its first 20",
       ":ABCDEFGHIJKLMNOPQRSTUVWXY NEXT\r\nx\r\n",
       Record(0, 0, 0, 1, S("x")),
       {{"ABCDEFGHIJKLMNOPQRST", 0}, {"NEXT", 0}},
       "Single line data item\r\n"},
      {"key line as last line is not compiled",
       ":A\r\nx\r\n:B\r\n",
       Record(0, 0, 0, 1, S("x")),
       {{"A", 0}},
       "Single line data item\r\n"},
      {"only line a key line: empty single line",
       ":A",
       std::string("\x00\x00\x00\x09\x00\x01\x00\x00\x00", 9),
       {{"A", 0}},
       "Single line data item\r\n"},
      {"empty record line: empty single line",
       ":A\r\n\r\n:B\r\nx\r\n",
       Record(0, 0, 0, 1, S("")) + Record(0, 0, 0, 1, S("x")),
       {{"A", 0}, {"B", 9}},
       "Single line data item\r\nSingle line data item\r\n"},
      {"record line kept as read",
       ":A\r\n  Mixed Case, kept  \r\n",
       Record(0, 0, 0, 1, S("  Mixed Case, kept  ")),
       {{"A", 0}},
       "Single line data item\r\n"},
      {"type line of fewer than two words: text item",
       ":A\r\n>\r\nl1\r\n:B\r\n>9\r\nl2\r\n",
       Record(2, 0, 0, 1, S("l1")) + Record(2, 0, 0, 1, S("l2")),
       {{"A", 0}, {"B", 11}},
       "Text item\r\nText item\r\n"},
      {"type word no number: type 0 single line as normalised",
       ":A\r\n>x 7 y  \r\npassed over\r\n",
       Record(0, 0, 0, 1, S("X 7 Y")),
       {{"A", 0}},
       "Single line data item\r\n"},
      {"type 0 drops parameter words",
       ":A\r\n>0 5 p q\r\n",
       Record(0, 0, 0, 1, S("0 5 P Q")),
       {{"A", 0}},
       "Single line data item\r\n"},
      {"type 1 drops parameter words, Words counts index words",
       ":A\r\n>1 3 extra words\r\nOne two\r\n",
       Record(1, 3, 2, 0, S("One") + S("two")),
       {{"A", 0}},
       "Index item\r\n"},
      {"items without item lines",
       ":A\r\n>1 2\r\n:B\r\n>2 3 p\r\n:C\r\n>1 0\r\n",
       Record(1, 2, 0, 0, "") + Record(2, 3, 1, 0, S("P")) +
           Record(1, 0, 0, 0, ""),
       {{"A", 0}, {"B", 8}, {"C", 18}},
       "Index item\r\nText item\r\nIndex item\r\n"},
      {"index lines without words add nothing; 20 words at most",
       ":A\r\n>1 0\r\n\r\n , ;\r\n"
       "a b c d e f g h i j k l m n o p q r s t u v\r\n",
       Record(1, 0, 20, 0,
              S("a") + S("b") + S("c") + S("d") + S("e") + S("f") + S("g") +
                  S("h") + S("i") + S("j") + S("k") + S("l") + S("m") + S("n") +
                  S("o") + S("p") + S("q") + S("r") + S("s") + S("t")),
       {{"A", 0}},
       "Index item\r\n"},
      {"text: empty line stored, > line ordinary, dot lines skipped",
       ":A\r\n>2 1\r\nfirst\r\n\r\n>not a type\r\n.dot\r\n",
       Record(2, 1, 0, 3, S("first") + S("") + S(">not a type")),
       {{"A", 0}},
       "Text item\r\n"},
      {"type 3 unannounced, 5 and 255 announced, Param modulo 256",
       ":A\r\n>3 0\r\nt3\r\n:B\r\n>5 300 w\r\nt5\r\n:C\r\n>255 -1\r\nt\r\n",
       Record(3, 0, 0, 1, S("t3")) + Record(5, 44, 1, 1, S("W") + S("t5")) +
           Record(255, 255, 0, 1, S("t")),
       {{"A", 0}, {"B", 11}, {"C", 24}},
       "Text item\r\nText item\r\n"},
      {"icon with parameter words; empty icon file",
       ":pic\r\n>4 9 a b\r\n:zero\r\n>4 0\r\n",
       Record(4, 9, 2, 0, S("A") + S("B") + "\x01\x02\x03") +
           Record(4, 0, 0, 0, ""),
       {{"PIC", 0}, {"ZERO", 15}},
       "Icon PIC\r\nIcon ZERO\r\n"},
      {"icon of a key line without words is the file .ICN",
       ":\r\n>4 1\r\n",
       Record(4, 1, 0, 0, "\x07"),
       {{"", 0}},
       "Icon \r\n"},
      {"type line starting with a colon starts the next record",
       ":A\r\n>:b c\r\nrecord line of B\r\n",
       Record(0, 0, 0, 1, S(":B C")) +
           Record(0, 0, 0, 1, S("record line of B")),
       {{"A", 0}, {"B", 13}, {"C", 13}},
       "Single line data item\r\nSingle line data item\r\n"},
      {"a lone LF is part of the line; Ctrl-Z ends the text",
       ":A\nB\r\nx\ny\r\n:C\r\nz\x1a:D\r\nw\r\n",
       Record(0, 0, 0, 1, S("x\ny")) + Record(0, 0, 0, 1, S("z")),
       {{"A\nB", 0}, {"C", 12}},
       "Single line data item\r\nSingle line data item\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come first: it fills keys_ and screen_, which the next two checks read.
    EXPECT_EQ(Compile(c.source), c.data);
    ExpectKeys(c.keys);
    EXPECT_EQ(screen_, c.screen);
  }
}

TEST_F(CompilePassTest, LongLinesAndManyIndexWords) {
  // A text line keeps 255 characters; an index item of 300 words stores
  // them all and counts them modulo 256.
  std::string long_line(300, 'x');
  // Fifteen words a line keeps each line under the limit of 20 words that a split yields, so none
  // of the 300 is lost.
  std::string words;
  std::string stored;
  for (int w = 0; w < 300; ++w) {
    words += "w" + std::to_string(w % 10) + (w % 15 == 14 ? "\r\n" : " ");
    // Line ends leave no trace in an index item: the words simply follow one another.
    stored += S("w" + std::to_string(w % 10));
  }
  std::string data =
      Compile(":A\r\n>2 0\r\n" + long_line + "\r\n:B\r\n>1 0\r\n" + words);
  // The other 45 characters are dropped and do not become a second line, so Lines is 1. The record
  // is 8 + 256 = 264 bytes, which is the offset expected for B.
  std::string text = Record(2, 0, 0, 1, S(long_line.substr(0, 255)));
  // Words is one byte: 300 - 256 = 44.
  EXPECT_EQ(data, text + Record(1, 0, 44, 0, stored));
  ExpectKeys({{"A", 0}, {"B", static_cast<std::uint32_t>(text.size())}});
}

// 750 records of one line "r" whose key lines make 10 + 749 x 20 = 14990
// entries.
std::string SourceOf14990Keys() {
  std::string source = ":a b c d e f g h i j\r\nr\r\n";
  for (int line = 0; line < 749; ++line) {
    source += ":";
    for (int w = 0; w < 20; ++w) {
      // The words differ from one another, and the longest key line has about 150 characters, so
      // none is cut at 255.
      source += "K" + std::to_string(line) + "X" + std::to_string(w) + " ";
    }
    source += "\r\nr\r\n";
  }
  return source;
}

TEST_F(CompilePassTest, KeyTableFullWithinKeyLine) {
  // 14990 entries; the last key line reaches 15000 at its 10th word, its
  // other words make no entries, its record is still written, and the
  // line after it is never read.
  std::string source = SourceOf14990Keys();
  source += ":";
  for (int w = 0; w < 20; ++w) source += "P" + std::to_string(w) + " ";
  // The text item reads on to ":MORE", which ends it but is not compiled. The pass then only
  // counts: P10 to P19 and MORE are left out.
  source += "\r\n>2 0\r\nlast text\r\n:MORE\r\nnever compiled\r\n";
  std::string data = Compile(source);
  EXPECT_EQ(keys_.key_count, kMaxKeys);
  // Each of the 750 records is 8 + 2 = 10 bytes, so the last one begins at 7500.
  std::string record = Record(0, 0, 0, 1, S("r"));
  std::string last = Record(2, 0, 0, 1, S("last text"));
  EXPECT_EQ(data.size(), 750 * record.size() + last.size());
  EXPECT_EQ(data.substr(750 * record.size()), last);
  // P0 is entry 14991, so P8 and P9 are the last two entries.
  EXPECT_EQ(HashOf(keys_, kMaxKeys - 1), format::HashKeyWord("P8"));
  EXPECT_EQ(HashOf(keys_, kMaxKeys), format::HashKeyWord("P9"));
  EXPECT_EQ(OffsetOf(keys_, kMaxKeys), 750 * record.size());
}

TEST_F(CompilePassTest, KeyTableFullAtATextItemThatEndsTheSource) {
  // The record of the key line that fills the table is a text item whose
  // type line normalises to ":" and which the end of the source ends: the
  // last line read is its text line, so no key line is left to count.
  std::string source = SourceOf14990Keys() + ":P0 P1 P2 P3 P4 P5 P6 P7 P8 P9";
  source += "\r\n>:\r\nlast text\r\n";
  std::string data = Compile(source);
  EXPECT_EQ(keys_.key_count, kMaxKeys);
  // The type line stays in the SourceLine as ":" while the text is read straight into the
  // RecordBuffer. AddTextItem copies the last text line back at the end of the source; without
  // that copy the ":" would be counted as one more key line.
  EXPECT_EQ(state_->keys_left_out, 0u);
  EXPECT_EQ(screen_.find("Key table full"), std::string::npos) << screen_;
  std::string last = Record(2, 0, 0, 1, S("last text"));
  EXPECT_EQ(data.substr(data.size() - last.size()), last);
}

// The largest source: 15000 keys over records of every kind, records of
// exactly the RecordBuffer's size, and a data file far past 64 KB.
TEST_F(CompilePassTest, LargestSource) {
  // With the 8-byte header and the 2 bytes of the parameter word this makes exactly 16000, which
  // CheckRoom still lets through.
  std::string icon(16000 - 8 - 2, '\x5A');  // with one parameter word "X"
  test_support::WriteFileBytes("BIGICON.ICN", icon);
  // Lines before the first key line are read and passed over, so this one adds nothing to the
  // expected data.
  std::string source = "Header text before the first key line\r\n";
  std::string expected;
  std::vector<std::uint32_t> record_starts;
  int keys = 0;
  // Adds a key line of new words and notes where its record will begin. That is the size of
  // expected so far, so it must be called before the record is appended there.
  auto key_line = [&](int words) {
    source += ":";
    for (int w = 0; w < words; ++w)
      source += "KEY" + std::to_string(keys++) + ",";
    source += "\r\n";
    record_starts.push_back(static_cast<std::uint32_t>(expected.size()));
  };
  // A text item of 16000 bytes: 62 lines of 255 characters and one of
  // 16000 - 8 - 62 * 256 - 1 = 119.
  key_line(20);
  source += ">2 0\r\n";
  std::string body;
  for (int l = 0; l < 62; ++l) {
    source += std::string(255, 't') + "\r\n";
    body += S(std::string(255, 't'));
  }
  // After 62 lines the record has 15880 bytes. The 120 left are too few for the longest line, so
  // this line goes through the SourceLine and AppendString, while the earlier ones were read in
  // place.
  source += std::string(119, 'u') + "\r\n";
  body += S(std::string(119, 'u'));
  expected += Record(2, 0, 0, 63, body);
  // The sizes are asserted as they are built, since every later offset depends on them.
  ASSERT_EQ(expected.size(), 16000u);
  // An index item of 16000 bytes: 1 + 20 + 20 bytes a word.
  key_line(20);
  source += ">1 7\r\n";
  body.clear();
  int words = 0;
  // Twelve words a line stay below both the 20 words and the 255 characters that a line can give.
  for (int w = 0; w < 761; ++w) {
    std::string word = "w" + std::string(19, static_cast<char>('a' + w % 26));
    source += word + (w % 12 == 11 ? "\r\n" : " ");  // 252 characters a line
    body += S(word);
    ++words;
  }
  // 761 x 21 = 15981 bytes; a word of 10 fills the last 11.
  source += "\r\nbcdefghijk\r\n";
  body += S("bcdefghijk");
  ++words;
  // 762 words are stored, and the header holds 762 - 512 = 250.
  expected += Record(1, 7, words % 256, 0, body);
  ASSERT_EQ(expected.size(), 32000u);
  // An icon item of 16000 bytes.
  source += ":BIGICON\r\n>4 0 x\r\n";
  // This key line is written by hand because its word must match BIGICON.ICN, so the count and the
  // start of the record are kept up by hand too. The table now has 41 keys.
  ++keys;
  record_starts.push_back(static_cast<std::uint32_t>(expected.size()));
  expected += Record(4, 0, 1, 0, S("X") + icon);
  // Fill the rest of the table with the other kinds, in turn.
  int kind = 0;
  while (keys < kMaxKeys) {
    // 14959 entries are still free, so the last key line gets 3 words instead of 4 and the table
    // ends exactly full.
    key_line(std::min(4, kMaxKeys - keys));
    switch (kind++ % 5) {
      case 0:
        source += std::string(200, 's') + "\r\n";
        expected += Record(0, 0, 0, 1, S(std::string(200, 's')));
        break;
      case 1:
        source += ".\r\n";
        expected += kHeaderOnly;
        break;
      case 2:
        source += ">3 1 p\r\nline one\r\n.skip\r\nline two\r\n";
        // The line ".skip" is neither stored nor counted, so Lines is 2.
        expected += Record(3, 1, 1, 2, S("P") + S("line one") + S("line two"));
        break;
      case 3:
        source += ">0 0\r\n";
        // A type 0 line is itself the data, stored as normalised and without its ">".
        expected += Record(0, 0, 0, 1, S("0 0"));
        break;
      case 4:
        source += ">1 0\r\nred, green\r\n";
        expected += Record(1, 0, 2, 0, S("red") + S("green"));
        break;
    }
  }
  // The table is full when this key line is met, so it gets neither an entry nor a record.
  source += ":AFTER\r\nnever read\r\n";

  std::string data = Compile(source);
  EXPECT_GT(data.size(), 3 * 65536u);
  EXPECT_EQ(data.size(), expected.size());
  // A plain comparison, so that a failure does not print both strings of some 250000 bytes.
  EXPECT_TRUE(data == expected);
  ASSERT_EQ(keys_.key_count, kMaxKeys);
  // Every entry points at the start of its key line's record.
  int k = 1;
  // Walks the entries and the records together: each record must own at least one entry, and an
  // entry with any other offset stops the walk. Ending at kMaxKeys + 1 shows that none is left
  // over.
  for (std::size_t r = 0; r < record_starts.size(); ++r) {
    int first = k;
    while (k <= kMaxKeys && OffsetOf(keys_, k) == record_starts[r]) ++k;
    ASSERT_GT(k, first) << "record " << r;
  }
  EXPECT_EQ(k, kMaxKeys + 1);
  // The last record begins at 253682, which an offset of 16 bits could not hold.
  EXPECT_GT(OffsetOf(keys_, kMaxKeys), 3 * 65536u);
  EXPECT_EQ(HashOf(keys_, 1), format::HashKeyWord("KEY0"));
}

// A record that would pass the end of the RecordBuffer stops the run with
// exit code 1 and a message naming the key; the records before it stay.
TEST_F(CompilePassTest, RecordLongerThanBufferStopsTheRun) {
  // Without parameter words the record would be 8 + 15993 = 16001 bytes, one too many.
  std::string big_icon(16000 - 8 + 1, 'i');
  test_support::WriteFileBytes("HUGE.ICN", big_icon);
  std::string text_lines;
  // 62 lines bring the record to 15880 bytes, and the 63rd would need 256 more.
  for (int l = 0; l < 63; ++l) text_lines += std::string(255, 't') + "\r\n";
  std::string index_lines;
  // At 21 bytes a word, 761 words fit behind the header. The 840 words here pass that within the
  // 64th line.
  for (int l = 0; l < 70; ++l) {
    for (int w = 0; w < 12; ++w) index_lines += std::string(20, 'w') + " ";
    index_lines += "\r\n";
  }
  struct Case {
    const char* name;
    std::string item;
    std::string message;
  } cases[] = {
      {"text", ":long\r\n>2 0\r\n" + text_lines, "Record of key \"LONG\""},
      {"index", ":words\r\n>1 0\r\n" + index_lines, "Record of key \"WORDS\""},
      {"icon", ":huge\r\n>4 0\r\n", "Record of key \"HUGE\""},
  };
  std::string before = Record(0, 0, 0, 1, S("kept"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases expect the same bytes in T.DBS, so a file left by the case before could hide that
    // this one wrote nothing.
    std::filesystem::remove("T.DBS");
    test_support::WriteFileBytes(
        "T.DBL", ":first\r\nkept\r\n" + c.item + ":after\r\nx\r\n");
    test_support::TestConsole test;
    test_support::OpenTestConsole(test);
    // Calls CompilePass directly: through Compile, the exception would leave before the screen is
    // read and the console closed.
    common::Failure failure = test_support::FailureOf(
        [&] { CompilePass(test.console, names_, keys_, buffer_, *state_); });
    EXPECT_EQ(failure.number, kRefusedExitCode);
    EXPECT_TRUE(failure.reported);
    std::string screen = test_support::ScreenText(test);
    test_support::CloseTestConsole(test);
    // Searched for and not compared whole, because the lines of the items built before the stop
    // are on the screen as well.
    EXPECT_NE(screen.find(c.message + " longer than 16000 bytes: "
                                      "compilation stopped\r\n"),
              std::string::npos)
        << screen;
    // A record is written only once it is complete, so nothing of the one that was too long
    // reaches the file.
    EXPECT_EQ(test_support::ReadFileBytes("T.DBS"), before);
  }
}

}  // namespace

}  // namespace dbcomp
