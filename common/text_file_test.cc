#include "common/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/pty_session.h"

namespace {

constexpr Site kTestSite{0x7777, 0x0001};

// Reads `content` the way the programs do: lines while not at the end.
template <std::size_t Capacity>
std::vector<std::string> ReadAllLines(const std::string& content) {
  std::string dir = MakeTempDir();
  std::string path = dir + "/text";
  WriteFileBytes(path, content);
  static TextFile text;  // the buffer is too big for a test's stack frame
  OpenTextFile(text, path, kTestSite);
  std::vector<std::string> lines;
  ShortString<Capacity> line;
  while (!AtEndOfText(text, kTestSite)) {
    ReadTextLine(text, line, kTestSite);
    lines.emplace_back(line.view());
  }
  // Reading at the end gives the empty line, again and again.
  ReadTextLine(text, line, kTestSite);
  EXPECT_EQ(line.length, 0);
  EXPECT_TRUE(AtEndOfText(text, kTestSite));
  CloseTextFile(text, kTestSite);
  return lines;
}

using Lines = std::vector<std::string>;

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

TEST(TextFileTest, CtrlZEndsTheTextAnywhere) {
  EXPECT_EQ(ReadAllLines<255>("a\r\nb\x1a" "c\r\nd\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(ReadAllLines<255>("\x1a" "a\r\n"), Lines{});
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

TEST(TextFileTest, AMissingFileIsError2) {
  static TextFile text;
  std::string dir = MakeTempDir();
  EXPECT_EXIT(OpenTextFile(text, dir + "/missing", kTestSite),
              testing::ExitedWithCode(2), "");
  EXPECT_EXIT(OpenTextFile(text, dir + "/nodir/missing", kTestSite),
              testing::ExitedWithCode(3), "");
}

}  // namespace
