#include "common/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace common {

namespace {

// A console whose keyboard is a pipe holding `keys` and whose screen is a
// pipe the test reads back.
struct PipeConsole {
  Console console;
  int keys[2];
  int screen[2];

  explicit PipeConsole(std::string_view typed) {
    EXPECT_EQ(pipe(keys), 0);
    EXPECT_EQ(pipe(screen), 0);
    EXPECT_EQ(write(keys[1], typed.data(), typed.size()),
              static_cast<ssize_t>(typed.size()));
    close(keys[1]);
    AttachConsole(console, keys[0], screen[1]);
  }
  ~PipeConsole() {
    close(keys[0]);
    close(screen[0]);
  }
  std::string Shown() {
    close(screen[1]);
    std::string shown;
    char buffer[4096];
    ssize_t n;
    while ((n = read(screen[0], buffer, sizeof buffer)) > 0) {
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    return shown;
  }
};

// Keys typed, the line they give and its echo.
struct TypedCase {
  std::string keys, line, echo;
};

void ExpectTypedLines(const std::vector<TypedCase>& cases) {
  for (const TypedCase& c : cases) {
    PipeConsole pc(c.keys);
    ShortString<126> line;
    ReadLine(pc.console, line);
    EXPECT_EQ(line.view(), c.line) << c.keys;
    EXPECT_EQ(pc.Shown(), c.echo) << c.keys;
  }
}

TEST(ConsoleTest, LineInputEchoesEditsAndIgnoresControlCharacters) {
  ExpectTypedLines({
      {"abc\r", "abc", "abc\r\n"},
      {"abc\n", "abc", "abc\r\n"},
      {"ab\bc\r", "ac", "ab\b \bc\r\n"},
      {"ab\x7f\x7f\x7fz\r", "z", "ab\b \b\b \bz\r\n"},
      {"a\x01\x1b\tb\r", "ab", "ab\r\n"},
      {"\r", "", "\r\n"},
      {"no line end", "no line end", "no line end\r\n"},
  });
}

// Arrow and function keys send escape sequences; none of their keys may
// reach the typed line. Backspace takes back a whole UTF-8 character.
TEST(ConsoleTest, EscapeSequencesAreDroppedAndBackspaceErasesACharacter) {
  ExpectTypedLines({
      {"F\x1b[AR\x1b[1;5CU\r", "FRU", "FRU\r\n"},         // arrows, Ctrl-Right
      {"a\x1bOPb\x1b[15~c\r", "abc", "abc\r\n"},          // F1, F5
      {"a\x1bxb\r", "ab", "ab\r\n"},                      // Alt-x
      {"ab\x1b", "ab", "ab\r\n"},                         // Escape alone
      {"x\xc3\xa9\x7fy\r", "xy", "x\xc3\xa9\b \by\r\n"},  // 2 bytes
      {"\xe2\x82\xac\xf0\x9f\x98\x80\x7f\x7fz\r", "z",
       "\xe2\x82\xac\xf0\x9f\x98\x80\b \b\b \bz\r\n"},  // 3 and 4 bytes
  });
}

TEST(ConsoleTest, AtMost126CharactersAreTakenAndTheCapacityKeepsTheFirst) {
  std::string typed(130, 'x');
  {
    PipeConsole pc(typed + "\r");
    ShortString<255> line;
    ReadLine(pc.console, line);
    EXPECT_EQ(line.length, 126);
    EXPECT_EQ(pc.Shown(), std::string(126, 'x') + "\r\n");
  }
  {
    PipeConsole pc("ABCDEFGHIJKLMNOP\r");
    ShortString<12> line;
    ReadLine(pc.console, line);
    EXPECT_EQ(line.view(), "ABCDEFGHIJKL");
  }
}

TEST(ConsoleTest, WritesAndClearing) {
  PipeConsole pc("");
  ClearScreen(pc.console);
  WriteText(pc.console, "prompt : ");
  WriteLine(pc.console, "line");
  WriteLine(pc.console, "");
  EXPECT_EQ(pc.Shown(), "\x1b[2J\x1b[Hprompt : line\r\n\r\n");
}

TEST(ConsoleTest, WaitForEnterDiscardsOneLine) {
  PipeConsole pc("first\rsecond\r");
  WaitForEnter(pc.console);
  ShortString<20> line;
  ReadLine(pc.console, line);
  EXPECT_EQ(line.view(), "second");
}

}  // namespace

}  // namespace common
