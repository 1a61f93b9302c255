// Test data shared by the compiler's tests.
#pragma once

#include <string>

namespace test_support {

// The screen from its clearing to the prompt for the base name.
constexpr char kDialogue[] =
    "\x1b[2J\x1b[H"
    "Veltrane V.1.0\r\n"
    "Keyed text database compiler\r\n"
    "\r\n"
    "\r\n"
    "Enter filename without dot or extension\r\n"
    "\r\n"
    "  Source   filename : ";

// The prompt for the base name, with which the dialogue's screen ends.
constexpr char kPrompt[] = "  Source   filename : ";

// A small source that uses every line kind, compiled with a 32-byte
// LOGO.ICN into a data file of 142 bytes and six index entries.
constexpr char kWorkedExample[] =
    "Fruit database\r\n"
    ":APPLE,FRUIT\r\n"
    "A red fruit\r\n"
    ":pear\r\n"
    ">2 7 green\r\n"
    "Pears grow on trees.\r\n"
    ".skipped line\r\n"
    "Ripe in autumn\r\n"
    ":FRUITS\r\n"
    ">1 0\r\n"
    "apple, pear/plum\r\n"
    ":LOGO\r\n"
    ">4 0\r\n"
    ":EMPTY\r\n"
    ".\r\n"
    ".EOF\r\n";

// The dialogue up to and including the two empty lines after the echo.
inline std::string DialogueFor(const std::string& typed,
                               const std::string& base) {
  return kDialogue + typed + "\r\n  Database filename : " + base +
         ".DBS\r\n  Index    filename : " + base + ".IDX\r\n\r\n\r\n";
}

// The 32 bytes of the worked example's LOGO.ICN.
inline std::string LogoIcon() {
  std::string icon;
  for (int b = 0; b < 32; ++b) icon += static_cast<char>(0xF0 - b);
  return icon;
}

// The data file that the worked example compiles to.
inline std::string WorkedExampleData() {
  return std::string("\x00\x00\x00\x14\x00\x01\x00\x00", 8) + "\x0B" +
         "A red fruit" + std::string("\x02\x07\x01\x32\x00\x02\x00\x00", 8) +
         "\x05GREEN" + "\x14Pears grow on trees." + "\x0ERipe in autumn" +
         std::string("\x01\x00\x03\x18\x00\x00\x00\x00", 8) +
         "\x05"
         "apple"
         "\x04pear"
         "\x04plum" +
         std::string("\x04\x00\x00\x28\x00\x00\x00\x00", 8) + LogoIcon() +
         std::string("\x00\x00\x00\x08\x00\x00\x00\x00", 8);
}

// The sort's trace for the worked example, after which the first pause
// waits for Enter.
constexpr char kWorkedSort[] = "s = 0\r\nswap = 6\r\n";

}  // namespace test_support
