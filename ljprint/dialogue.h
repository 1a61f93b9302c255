// The texts of the console dialogue.
#pragma once

#include <string_view>

namespace ljprint {

constexpr std::string_view kTitleLine = "HP Laser Jet Text Printer";
constexpr std::string_view kPurposeLine =
    "Print a text file to hp laser jet printer using condensed chars";

// The help screen: seven lines of 63 characters each, the blank runs
// inside and at the end included.
constexpr std::string_view kHelpLines[] = {
    "  additional nonprintable commands :    default value          ",
    "---------------------------------------------------------------",
    "     .FF   =  formfeed/newpage       (without parameter)       ",
    "     .PN n =  start page number               1                ",
    "     .NP   =  no page number         (without parameter)       ",
    "     .TT s =  page number title             \"PAGE\"             ",
    "     .LM n =  set left margin                 20               ",
};

constexpr std::string_view kFileNamePrompt = "Source file name : ";
constexpr std::string_view kPrintingLine = "Printing ... ";
constexpr std::string_view kFinishedLine = "Finished.";

constexpr bool HelpLinesAre63Wide() {
  for (std::string_view line : kHelpLines) {
    if (line.size() != 63) return false;
  }
  return true;
}
static_assert(HelpLinesAre63Wide());

}  // namespace ljprint
