// Test data shared by ljprint's tests: the codes it sends the printer
// before and after every text, written out as the printer receives them,
// and the screen of its dialogue.
#pragma once

#include <string>

namespace test_support {

// Reset, condensed pitch, 8 lines an inch: 16 bytes.
inline const std::string kSetup =
    "\x1b"
    "E"
    "\x1b(s16.66H"
    "\x1b&l8D";

// A form feed, then the printer's own defaults again.
inline const std::string kRestore =
    "\f\x1b&l0\x1b(8U\x1b(s0p10h12vsb3T\x1b&l1H";

// The screen from the start down to the prompt.
inline std::string DialogueToPrompt() {
  return "\x1b[2J\x1b[H"
         "HP Laser Jet Text Printer\r\n"
         "Print a text file to hp laser jet printer using condensed chars\r\n"
         "\r\n"
         "  additional nonprintable commands :    default value          \r\n"
         "---------------------------------------------------------------\r\n"
         "     .FF   =  formfeed/newpage       (without parameter)       \r\n"
         "     .PN n =  start page number               1                \r\n"
         "     .NP   =  no page number         (without parameter)       \r\n"
         "     .TT s =  page number title             \"PAGE\"             \r\n"
         "     .LM n =  set left margin                 20               \r\n"
         "\r\n"
         "\r\n"
         "Source file name : ";
}

// The screen down to "Printing ... " after `name` was typed.
inline std::string DialogueToPrinting(const std::string& name) {
  return DialogueToPrompt() + name + "\r\n\r\nPrinting ... \r\n\r\n";
}

}  // namespace test_support
