// Test data shared by the compiler's tests.
#pragma once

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

}  // namespace test_support
