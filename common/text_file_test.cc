#include "common/text_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/caught_failure.h"
#include "tests/support/temp_files.h"

namespace common {

namespace {

constexpr Site kTestSite{0x7777, 0x0001};

// Reads `content` the way the programs do: lines while not at the end.
// `ends` says how its line ends are read; the number of the first line
// holding a lone LF is left in `first_lone_lf_line` when given.
// `in_place`: read by ReadTextLineView, in the buffer where it can.
template <std::size_t Capacity>
std::vector<std::string> ReadAllLines(const std::string& content,
                                      LineEnds ends = LineEnds::kDos,
                                      std::size_t* first_lone_lf_line = nullptr,
                                      bool in_place = false) {
  std::string dir = test_support::MakeTempDir();
  std::string path = dir + "/text";
  test_support::WriteFileBytes(path, content);
  static TextFile text;  // the buffer is too big for a test's stack frame
  OpenTextFile(text, path, kTestSite);
  UseLineEnds(text, ends);
  std::vector<std::string> lines;
  ShortString<Capacity> line;
  while (!AtEndOfText(text, kTestSite)) {
    if (in_place) {
      std::string_view view = ReadTextLineView(text, line, kTestSite);
      lines.emplace_back(view);
      // Asking for the end (as a page break does) keeps the view whole.
      AtEndOfText(text, kTestSite);
      EXPECT_EQ(view, lines.back());
    } else {
      ReadTextLine(text, line, kTestSite);
      lines.emplace_back(line.view());
    }
  }
  // Reading at the end gives the empty line, again and again.
  ReadTextLine(text, line, kTestSite);
  EXPECT_EQ(line.length, 0);
  EXPECT_TRUE(AtEndOfText(text, kTestSite));
  if (first_lone_lf_line != nullptr) {
    *first_lone_lf_line = text.first_lone_lf_line;
  }
  CloseTextFile(text, kTestSite);
  return lines;
}

using Lines = std::vector<std::string>;

LineEnds LinuxOrDos(bool lf_ends_line) {
  return lf_ends_line ? LineEnds::kLf : LineEnds::kDos;
}

TEST(TextFileTest, LineEndsAreCrOrCrLfAndALoneLfIsACharacter) {
  EXPECT_EQ(ReadAllLines<255>("one\r\ntwo\rthree\r\n"),
            (Lines{"one", "two", "three"}));
  EXPECT_EQ(ReadAllLines<255>("a\nb\nc\n"), (Lines{"a\nb\nc\n"}));
  EXPECT_EQ(ReadAllLines<255>("a\r\n\r\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(ReadAllLines<255>("a\r\r\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(ReadAllLines<255>("a\n\r"), (Lines{"a\n"}));
  EXPECT_EQ(ReadAllLines<255>(""), Lines{});
  EXPECT_EQ(ReadAllLines<255>("\r\n"), (Lines{""}));
  EXPECT_EQ(ReadAllLines<255>("last line without end"),
            (Lines{"last line without end"}));
}

TEST(TextFileTest, InLinuxTextEveryLineEndEndsALine) {
  struct Case {
    std::string content;
    Lines lines;
  };
  const Case cases[] = {
      {"a\nb\nc\n", {"a", "b", "c"}},          // LF
      {"a\r\nb\r\nc\r\n", {"a", "b", "c"}},    // CR LF, as without
      {"a\rb\rc\r", {"a", "b", "c"}},          // CR, as without
      {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},  // mixed, last unended
      {"a\n\nb", {"a", "", "b"}},              // an empty line
      {"a\n\r\nb", {"a", "", "b"}},            // LF, then CR LF
      {"a\r\r\n", {"a", ""}},                  // CR, then CR LF
      {"a\nb\x1a"
       "c\nd\n",
       {"a", "b"}},  // Ctrl-Z still ends it
      {"\n", {""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAllLines<255>(c.content, LineEnds::kLf), c.lines)
        << c.content;
  }
  // The cut of a long line stops at its LF; the next line is whole.
  EXPECT_EQ(ReadAllLines<3>("abcdef\nghi\n", LineEnds::kLf),
            (Lines{"abc", "ghi"}));
  // An LF whose CR ended the previous buffer still belongs to that CR.
  std::string straddle(kTextBufferSize - 1, 'a');
  straddle += "\r\nb\n";
  EXPECT_EQ(ReadAllLines<255>(straddle, LineEnds::kLf),
            (Lines{std::string(255, 'a'), "b"}));
}

TEST(TextFileTest, TheFirstLineHoldingALoneLfIsRecorded) {
  struct Case {
    std::string content;
    bool lf_ends_line;
    std::size_t first_lone_lf_line;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", false, 0},             // DOS text: none
      {"a\nb\n", false, 1},                 // Linux text read as one line
      {"a\r\nb\r\nc\nd\ne\r\n", false, 3},  // the first only
      {"a\r\nb\rc\r\n\n", false, 4},        // an LF after a line end
      {"abcdef\ngh\r\n", false, 1},         // in the cut rest of a line
      {"a\r\nb\x1a\n", false, 0},           // after the end of the text
      {"a\nb\n", true, 0},                  // Linux text: LF is a line end
  };
  for (const Case& c : cases) {
    std::size_t first = 99;
    ReadAllLines<3>(c.content, LinuxOrDos(c.lf_ends_line), &first);
    EXPECT_EQ(first, c.first_lone_lf_line) << c.content;
  }
}

TEST(TextFileTest, ByAutoTheFirstLineEndDecides) {
  struct Case {
    std::string content;
    Lines lines;
    std::size_t first_lone_lf_line;
  };
  const Case cases[] = {
      {"a\nb\nc\n", {"a", "b", "c"}, 0},          // LF: Linux text
      {"a\nb\r\nc\rd", {"a", "b", "c", "d"}, 0},  // LF first, then others
      {"a\r\nb\r\n", {"a", "b"}, 0},              // CR LF: DOS text
      {"a\rb\r", {"a", "b"}, 0},                  // CR: DOS text
      {"a\r\nb\nc\r\n", {"a", "b\nc"}, 2},        // CR LF first, then LF
      {"a\rb\nc", {"a", "b\nc"}, 2},              // CR first, then LF
      {"abcdef\ngh\r\ni\nj", {"abc", "gh", "i", "j"}, 0},  // in a cut rest
      {"ab\x1a\nc\n", {"ab"}, 0},                          // ended before any
      {"", {}, 0},
      {"\n\r\n", {"", ""}, 0},
  };
  for (const Case& c : cases) {
    std::size_t first = 99;
    EXPECT_EQ(ReadAllLines<3>(c.content, LineEnds::kAuto, &first), c.lines)
        << testing::PrintToString(c.content);
    EXPECT_EQ(first, c.first_lone_lf_line) << testing::PrintToString(c.content);
  }
  // The first line end decides wherever the first block ends: the LF or
  // the CR of the first line end on either side of it.
  for (std::string end : {"\n", "\r\n", "\r"}) {
    for (std::size_t before = 0; before <= 3; ++before) {
      std::string text(kTextBufferSize - before, 'p');
      text += "q" + end + "x\ny\r\n";
      Lines expected =
          end == "\n" ? Lines{"ppp", "x", "y"} : Lines{"ppp", "x\ny"};
      EXPECT_EQ(ReadAllLines<3>(text, LineEnds::kAuto), expected)
          << testing::PrintToString(end) << " " << before;
    }
  }
}

TEST(TextFileTest, ATerminalsLinuxTextStaysLinuxText) {
  static TextFile text;
  for (LineEnds ends : {LineEnds::kAuto, LineEnds::kDos, LineEnds::kLf}) {
    text.lf_ends_line = true;
    UseLineEnds(text, ends);
    EXPECT_TRUE(text.lf_ends_line);
    EXPECT_FALSE(text.first_end_decides);
  }
}

TEST(TextFileTest, CtrlZEndsTheTextAnywhere) {
  EXPECT_EQ(ReadAllLines<255>("a\r\nb\x1a"
                              "c\r\nd\r\n"),
            (Lines{"a", "b"}));
  EXPECT_EQ(ReadAllLines<255>("\x1a"
                              "a\r\n"),
            Lines{});
  EXPECT_EQ(ReadAllLines<255>("a\r\n\x1a"), (Lines{"a"}));
  // A Ctrl-Z in the skipped rest of a long line still ends the text.
  EXPECT_EQ(ReadAllLines<3>("abcdef\x1agh\r\nij\r\n"), (Lines{"abc"}));
}

TEST(TextFileTest, LongLinesAreCutAndTheirRestSkipped) {
  std::string long_line(300, 'x');
  Lines lines = ReadAllLines<255>(long_line + "\r\nnext\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "next");
  EXPECT_EQ(ReadAllLines<255>(std::string(255, 'y') + "\r\n"),
            (Lines{std::string(255, 'y')}));
}

TEST(TextFileTest, LinesAcrossBufferRefillsAreWhole) {
  // Put a CR at the last byte of a buffer and its LF at the first of the
  // next, and a line that spans two buffers.
  std::string content(kTextBufferSize - 1, 'a');
  content += "\r\nb";
  content += std::string(kTextBufferSize, 'c');
  content += "\r\n";
  Lines lines = ReadAllLines<255>(content);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, 'a'));
  EXPECT_EQ(lines[1], "b" + std::string(254, 'c'));
}

TEST(TextFileTest, EveryRuleHoldsWhereverABlockEnds) {
  // Each text is put behind a first line so that the end of the first
  // block falls at each of its positions in turn: inside a run of
  // characters, between a CR and its LF, before a Ctrl-Z, in the skipped
  // rest of a cut line. Lines are read with capacity 4.
  struct Case {
    std::string content;
    bool lf_ends_line;
    Lines lines;
    std::size_t first_lone_lf_line;  // counting the first line
  };
  const Case cases[] = {
      {"ab\r\ncd\r\n", false, {"ab", "cd"}, 0},
      {"ab\rcd\r", false, {"ab", "cd"}, 0},
      {"ab\r\r\ncd", false, {"ab", "", "cd"}, 0},
      {"ab\ncd\r\nef", false, {"ab\nc", "ef"}, 2},
      {"ab\ncd\r\nef", true, {"ab", "cd", "ef"}, 0},
      {"a\n\r\nb\n", true, {"a", "", "b"}, 0},
      {"ab\x1a"
       "cd\r\n",
       false,
       {"ab"},
       0},
      {"ab\r\n\x1a\r\n", true, {"ab"}, 0},
      {"abcdefg\r\nhi", false, {"abcd", "hi"}, 0},
      {"abcdef\x1agh\r\n", false, {"abcd"}, 0},
      {"abcdef\ngh\r\nij", false, {"abcd", "ij"}, 2},
      {"abcdef\ngh", true, {"abcd", "gh"}, 0},
      // Runs long enough to be scanned a block at a time, with control
      // characters that are no line end and LFs after the first.
      {"\tab\x01" + std::string(20, 'c') + "\r\n" + std::string(18, 'd') +
           "\x19\r\n",
       false,
       {"\tab\x01", "dddd"},
       0},
      {"x\ny" + std::string(20, 'z') + "\n\n" + std::string(20, 'w') + "\r\nv",
       false,
       {"x\nyz", "v"},
       2},
      {std::string(20, 'a') + "\n" + std::string(20, 'b') + "\r\n" +
           std::string(20, 'c') + "\x1a" + "d\n",
       true,
       {"aaaa", "bbbb", "cccc"},
       0},
      {std::string(30, 'a') + "\x1a\r\nb", false, {"aaaa"}, 0},
      // Runs of more than 64 bytes, passed over 64 at a time, with
      // candidates that stop nothing and stops in either half of a
      // stretch.
      {std::string(40, 'a') + "\t" + std::string(60, 'b') + "\x19" +
           std::string(50, 'c') + "\r\n" + std::string(100, 'd') + "\x1a",
       false,
       {"aaaa", "dddd"},
       0},
      {"x\n" + std::string(70, 'y') + "\n" + std::string(30, 'z') + "\r\n" +
           std::string(130, 'w') + "\nv\r\n",
       false,
       {"x\nyy", "wwww"},
       2},
      {std::string(100, 'a') + "\n" + std::string(70, 'b') + "\r" +
           std::string(65, 'c'),
       true,
       {"aaaa", "bbbb", "cccc"},
       0},
  };
  // Read both ways: copied, and in place where the buffer holds a line.
  for (const Case& c : cases) {
    for (std::size_t before = 0; before <= c.content.size(); ++before) {
      std::string text(kTextBufferSize - before - 2, 'p');
      text += "\r\n" + c.content;
      Lines expected{"pppp"};
      expected.insert(expected.end(), c.lines.begin(), c.lines.end());
      for (bool in_place : {false, true}) {
        std::size_t first = 99;
        EXPECT_EQ(
            ReadAllLines<4>(text, LinuxOrDos(c.lf_ends_line), &first, in_place),
            expected)
            << testing::PrintToString(c.content) << " " << before
            << " bytes before the block end, in place " << in_place;
        EXPECT_EQ(first, c.first_lone_lf_line)
            << testing::PrintToString(c.content) << " " << before;
      }
    }
  }
}

TEST(TextFileTest, AMissingFileIsError2) {
  static TextFile text;
  std::string dir = test_support::MakeTempDir();
  Failure missing = test_support::FailureOf(
      [&] { OpenTextFile(text, dir + "/missing", kTestSite); });
  EXPECT_EQ(missing.number, 2);
  EXPECT_TRUE(test_support::SameSite(missing.site, kTestSite));
  Failure no_directory = test_support::FailureOf(
      [&] { OpenTextFile(text, dir + "/nodir/missing", kTestSite); });
  EXPECT_EQ(no_directory.number, 3);
  EXPECT_TRUE(test_support::SameSite(no_directory.site, kTestSite));
}

// Whether the next line's reading needs a read(2), for a buffer holding
// `unread` (as a pipe's read left it).
TEST(TextFileTest, NextLineInBufferKnowsWhenTheLineGoesOn) {
  struct Case {
    const char* unread;
    bool lf_ends_line;
    bool whole;
  } cases[] = {
      {"", false, false},
      {"partial", false, false},
      {"line\r\n", false, true},
      {"line\r\nnext", false, true},
      {"line\r", false, false},  // the LF may be in the next block
      {"line\rx", false, true},
      {"a\nb", false, false},  // a lone LF of DOS text ends nothing
      {"a\nb", true, true},
      {"a\x1a", false, true},  // Ctrl-Z ends the text
  };
  static TextFile text;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unread);
    std::string unread = c.unread;
    text = TextFile{};
    std::memcpy(text.buffer, unread.data(), unread.size());
    text.filled = unread.size();
    text.lf_ends_line = c.lf_ends_line;
    EXPECT_EQ(NextLineInBuffer(text), c.whole);
  }
  // After the last whole line only the rest is left.
  std::string unread = "one\r\ntwo\r\nthr";
  text = TextFile{};
  std::memcpy(text.buffer, unread.data(), unread.size());
  text.filled = unread.size();
  EXPECT_TRUE(NextLineInBuffer(text));
  text.position = 5;
  EXPECT_TRUE(NextLineInBuffer(text));
  text.position = 10;
  EXPECT_FALSE(NextLineInBuffer(text));
}

}  // namespace

}  // namespace common
