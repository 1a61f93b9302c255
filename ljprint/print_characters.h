// How the text's characters reach the printer: the symbol set selected
// after the set-up, and the conversion of the text into it.
//
// An 8-bit text printed in its own set goes byte for byte, with that set
// selected; a UTF-8 text (or an 8-bit one printed in another set) is
// converted line by line, before the page layout sees the line, so that
// the 255-character cut, the margin and the titles count printed
// characters. A text of no known set goes as it is, with no selection:
// the stream of the dialogue.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/character_sets.h"
#include "common/text_file.h"
#include "ljprint/page_layout.h"
#include "ljprint/printer.h"

namespace ljprint {

// The character sets of a print run.
struct PrintCharacters {
  const common::CharacterSet* text = nullptr;  // nullptr: bytes as they are
  const common::CharacterSet* symbol_set = nullptr;  // selected; nullptr: none
  bool converts = false;  // text and symbol set differ
  // The set of what is typed on the command line (a --title): the
  // locale's, else the text's; converted when it is not the symbol set.
  const common::CharacterSet* typed = nullptr;
  bool converts_typed = false;
};

// Chooses the sets: the text's is `encoding`, else the `locale`'s when it
// is UTF-8, else the `symbol_set` asked for (the text taken to be in it),
// else none. A UTF-8 text prints in `symbol_set`, by default Roman-8; an
// 8-bit one in `symbol_set`, by default its own.
void ChoosePrintCharacters(PrintCharacters& characters,
                           const common::CharacterSet* encoding,
                           const common::CharacterSet* symbol_set,
                           const common::CharacterSet* locale);

// The most bytes of a line read for conversion: 255 characters of up to
// four bytes each.
constexpr std::size_t kRawLineCapacity = 4 * 255;

// The conversion of a text, line by line, and what it met.
struct LineConversion {
  common::TextConverter converter;
  common::TextConverter typed_converter;  // when `converts_typed`
  common::ConversionTally tally;          // of the text
  common::ConversionTally typed_tally;    // of what is typed (a --title)
  std::size_t first_replaced_line = 0;    // 0 while none
  std::size_t first_invalid_line = 0;
  char raw[kRawLineCapacity];  // the line as the text holds it
};

// Opens the conversion of `characters`; false when iconv lacks a set.
bool OpenLineConversion(LineConversion& conversion,
                        const PrintCharacters& characters);

// Closes both conversions of `conversion`.
void CloseLineConversion(LineConversion& conversion);

// Converts `line`, typed on the command line, to the symbol set, when
// `characters` says so; `scratch` is a line's room.
void ConvertTypedLine(LineConversion& conversion,
                      const PrintCharacters& characters, InputLine& line,
                      InputLine& scratch);

// PrintText for a text that is converted: every line is read whole (up to
// kRawLineCapacity bytes), converted into `line` and handed to the page
// layout.
void PrintConvertedText(PageState& page, common::TextFile& text,
                        LineConversion& conversion, InputLine& line,
                        PrinterStream& printer, common::Site read_site);

// The warnings of a converted text `file` on standard error: one for the
// characters replaced, one for the bytes that were no characters.
void WarnOfConversion(std::string_view program, std::string_view file,
                      const PrintCharacters& characters,
                      const LineConversion& conversion);

// The warning of a --title whose characters the symbol set lacks, on
// standard error.
void WarnOfTypedConversion(std::string_view program,
                           const PrintCharacters& characters,
                           const LineConversion& conversion);

}  // namespace ljprint
