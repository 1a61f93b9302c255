/*
 * Tests the body check and the text output on records built in memory, without a data file. The
 * support helpers build sound record bytes, WithField16 and WithByte damage single fields, and
 * PlaceOf wraps the result as a record at a chosen offset. The tests then compare the problems
 * found, or the text written, with what is expected.
 */
#include "dbfind/record.h"

#include <gtest/gtest.h>

#include "tests/support/dbfind_support.h"

namespace dbfind {

namespace {

// Sets the 16-bit field at `at` (3: Length, 5: Lines).
std::string WithField16(std::string bytes, std::size_t at, int value) {
  // The low byte comes first, so 13 is stored as 0D 00. `bytes` is a copy, and the caller's record
  // stays as it was.
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
  return bytes;
}

// Leaves the size alone, so a record still agrees with its Length. Position 8, just after the
// header, is the length byte of the first ShortString.
std::string WithByte(std::string bytes, std::size_t at, int value) {
  bytes[at] = static_cast<char>(value);
  return bytes;
}

// The records sit at offset 1000, so an expected offset is 1000 plus a position in the record.
// With the single line "ab" and Lines set to 2, the walk ends at 8 + 1 + 2 = 11, hence 1011.
TEST(RecordTest, BodiesParseByTheirKind) {
  // More words than the one-byte Words field can count, to reach the comparison modulo 256.
  std::vector<std::string> many_words(300, "w");
  struct Case {
    const char* name;
    std::string bytes;
    const char* problem;  // "" when sound
    std::uint64_t problem_offset;
  } cases[] = {
      {"header only", test_support::HeaderOnlyRecord(), "", 0},
      {"single line", test_support::SingleLineRecord("A red fruit"), "", 0},
      {"empty single line", test_support::SingleLineRecord(""), "", 0},
      {"text item", test_support::TextRecord(2, 7, {"GREEN"}, {"a", "", "b"}),
       "", 0},
      {"text item of type 255", test_support::TextRecord(255, 0, {}, {"x"}), "",
       0},
      {"index item",
       test_support::IndexItemRecord(0, {"apple", "pear", "plum"}), "", 0},
      {"index item without words", test_support::IndexItemRecord(0, {}), "", 0},
      {"300 words give Words 44", test_support::IndexItemRecord(0, many_words),
       "", 0},
      {"icon", test_support::IconRecord(3, {"W"}, "\x01\x02\x03"), "", 0},
      {"empty icon", test_support::IconRecord(0, {}, ""), "", 0},
      {"ShortString past the record",
       WithByte(test_support::SingleLineRecord("A red fruit"), 8, 40),
       "a ShortString of 40 characters runs past the end of the record at "
       "1000 (Length 20)",
       1008},
      {"fewer lines than Lines",
       WithField16(test_support::SingleLineRecord("ab"), 5, 2),
       "the record ends after 1 of its 2 lines", 1011},
      {"fewer words than Words",
       WithByte(test_support::TextRecord(2, 0, {"A"}, {}), 2, 3),
       "the record ends after 1 of its 3 parameter words", 1010},
      {"bytes after the last line",
       test_support::RecordBytes(2, 0, 0, 1,
                                 test_support::ShortBytes("ab") + "xyz"),
       "3 bytes after the last ShortString of the record at 1000 (Length 14)",
       1011},
      {"index item Words wrong",
       WithByte(test_support::IndexItemRecord(0, {"a", "b"}), 2, 5),
       "the index item holds 2 words, but Words is 5 (not 2)", 1002},
      {"index item with a word past its end",
       WithField16(test_support::IndexItemRecord(0, {"a"}) + "\x05"
                                                             "ab",
                   3, 13),
       "a ShortString of 5 characters runs past", 1010},
      {"index item with Lines",
       WithField16(test_support::IndexItemRecord(0, {"a"}), 5, 1),
       "Lines is 1, but an index item holds no lines", 1005},
      {"icon word past the record",
       WithByte(test_support::IconRecord(0, {"AB"}, ""), 8, 9),
       "a ShortString of 9 characters runs past", 1008},
      {"icon with Lines",
       WithField16(test_support::IconRecord(0, {}, "zz"), 5, 2),
       "Lines is 2, but an icon item holds no lines", 1005},
      {"Reserved not 0", WithByte(test_support::HeaderOnlyRecord(), 7, 1),
       "the Reserved byte is 1, not 0", 1007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordPlace place = test_support::PlaceOf(c.bytes, 1000);
    // The check trusts Length as the size of the bytes, so a case that adds bytes must set Length
    // too: the index item with "a" is 10 bytes, and 3 more make the 13 written into it.
    ASSERT_EQ(place.header.length, c.bytes.size());
    std::vector<Problem> problems;
    CheckRecordBody(place, problems);
    if (c.problem[0] == '\0') {
      // The message is evaluated only when the expectation fails, so front() is not called on an
      // empty vector.
      EXPECT_TRUE(problems.empty()) << problems.front().text;
    } else {
      // Exactly one: a single fault must not bring further problems after it. It also stops the
      // test before problems[0] is used on an empty vector.
      ASSERT_EQ(problems.size(), 1u);
      // Searches for a part of the text, so a case may give just the start of a long message.
      EXPECT_NE(problems[0].text.find(c.problem), std::string::npos)
          << problems[0].text;
      EXPECT_EQ(problems[0].offset, c.problem_offset);
    }
  }
}

// Compares the whole output, so spaces and line ends count too. The 18-byte icon is written with
// and without `hex`; its second dump row has two bytes and shows the padding.
TEST(RecordTest, RecordsAreWrittenDecodedWithTextEscaped) {
  struct Case {
    std::string bytes;
    bool hex;
    std::string text;
  } cases[] = {
      {test_support::HeaderOnlyRecord(), false,
       "record at 5: Type 0, Param 0, Words 0, Length 8, Lines 0 "
       "(header only)\n"},
      {test_support::SingleLineRecord("say \"hi\"\t\\\xE9"), false,
       "record at 5: Type 0, Param 0, Words 0, Length 20, Lines 1\n"
       "  line 1: \"say \\\"hi\\\"\\x09\\\\\\xE9\"\n"},
      {test_support::TextRecord(9, 1, {"W1", "W2"}, {"L"}), false,
       "record at 5: Type 9, Param 1, Words 2, Length 16, Lines 1\n"
       "  word 1: \"W1\"\n  word 2: \"W2\"\n  line 1: \"L\"\n"},
      {test_support::IndexItemRecord(2, {"apple", "pear"}), false,
       "record at 5: Type 1, Param 2, Words 2, Length 19, Lines 0\n"
       "  word 1: \"apple\"\n  word 2: \"pear\"\n"},
      {test_support::IconRecord(0, {"BIG"}, "ABCDEFGHIJKLMNOPQ\x01"), false,
       "record at 5: Type 4, Param 0, Words 1, Length 30, Lines 0\n"
       "  word 1: \"BIG\"\n  icon: 18 bytes\n"},
      {test_support::IconRecord(0, {}, "ABCDEFGHIJKLMNOPQ\x01"), true,
       "record at 5: Type 4, Param 0, Words 0, Length 26, Lines 0\n"
       "  icon: 18 bytes\n"
       "    0000  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50"
       "  |ABCDEFGHIJKLMNOP|\n"
       "    0010  51 01" +
           std::string(42, ' ') + "  |Q.|\n"},
  };
  for (const Case& c : cases) {
    Output out = test_support::KeptOutput();
    RecordPlace place = test_support::PlaceOf(c.bytes, 5);
    EmitRecordHeader(out, place);
    // Body checks are not run first here, so each case has to be a sound record.
    EmitRecordBody(out, place, c.hex);
    EXPECT_EQ(out.text, c.text);
  }
}

// The lines of a long record are gathered in pieces: plain and escaped
// lines in every order across the pieces' ends come out as one by one.
TEST(RecordTest, ManyLinesAreWrittenInTheirOrder) {
  // 0 escapes no line and 1 escapes every line; 3 and 7 mix both kinds, so that the switch between
  // gathered and quoted output falls at different fill levels of the piece.
  for (std::size_t escaped_every : {0u, 1u, 3u, 7u}) {
    std::vector<std::string> lines;
    std::string expected;
    // The texts are 4 to 240 characters long, 7320 in all, which fills the 1024-byte piece several
    // times while each stays within the 255 of a ShortString.
    for (std::size_t i = 1; i <= 60; ++i) {
      bool escaped = escaped_every != 0 && i % escaped_every == 0;
      std::string text(i * 4, static_cast<char>('a' + i % 26));
      // The text has 4 * i characters, so the remainder is `i` itself and the quote moves one
      // place further with each line.
      if (escaped) text[i % text.size()] = '"';
      lines.push_back(text);
      std::string quoted = text;
      // Inserting at the quote's own index puts the backslash right before it, as the output must
      // have it.
      if (escaped) quoted.insert(i % text.size(), "\\");
      expected += "  line " + std::to_string(i) + ": \"" + quoted + "\"\n";
    }
    Output out = test_support::KeptOutput();
    std::string record = test_support::TextRecord(2, 0, {}, lines);
    RecordPlace place = test_support::PlaceOf(record, 5);
    EmitRecordBody(out, place, false);
    EXPECT_EQ(out.text, expected) << escaped_every;
  }
}

}  // namespace

}  // namespace dbfind
