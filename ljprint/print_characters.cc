/*
 * Settles which character set the text is in and which one the printer gets, converts the text
 * line by line from one to the other, and reports what did not fit. ChoosePrintCharacters fills
 * the PrintCharacters that the other functions read. OpenLineConversion opens the converters it
 * calls for, which has to happen before ConvertTypedLine or PrintConvertedText uses them. The
 * tallies and first line numbers kept in LineConversion are untouched by CloseLineConversion, so
 * the warnings can be written after it.
 */
#include "ljprint/print_characters.h"

#include "common/files.h"
#include "common/output_line.h"
#include "ljprint/text_source.h"

namespace ljprint {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Writes "PROGRAM: warning: FILE: " into `line`.
void StartWarning(common::OutputLine& line, std::string_view program,
                  std::string_view file) {
  common::PutText(line, program);
  common::PutText(line, ": warning: ");
  common::PutText(line, file);
  common::PutText(line, ": ");
}

// Ends a warning of `replaced` characters the symbol set lacks.
void PutReplacedCount(common::OutputLine& line, std::size_t replaced,
                      const PrintCharacters& characters) {
  common::PutNumber(line, static_cast<std::int64_t>(replaced));
  common::PutText(line, replaced == 1 ? " character" : " characters");
  common::PutText(line, " not in the symbol set ");
  common::PutText(line, characters.symbol_set->symbol_set_name);
  common::PutText(line, " printed transliterated or as ?");
}

}  // namespace

void ChoosePrintCharacters(PrintCharacters& characters,
                           const common::CharacterSet* encoding,
                           const common::CharacterSet* symbol_set,
                           const common::CharacterSet* locale) {
  // Cleared first, so that the early return below leaves no set and no conversion from an earlier
  // use.
  characters = PrintCharacters{};
  const common::CharacterSet* text = encoding;
  // A locale of another set is passed over: with nothing but a latin1 locale, `text` stays null
  // and so does the symbol set.
  if (text == nullptr && locale != nullptr && common::IsUtf8(*locale)) {
    text = locale;
  }
  if (text == nullptr) text = symbol_set;
  if (text == nullptr) return;
  characters.text = text;
  if (symbol_set != nullptr) {
    characters.symbol_set = symbol_set;
  } else {
    characters.symbol_set = common::IsUtf8(*text) ? &common::Roman8Set() : text;
  }
  // Sets are compared by address, so each must exist as one object: a second copy of the same set
  // would count as a difference.
  characters.converts = characters.symbol_set != text;
  characters.typed = locale != nullptr ? locale : text;
  // Independent of `converts`: a cp437 text printed in its own set under a UTF-8 locale has
  // `converts` false and this true.
  characters.converts_typed = characters.typed != characters.symbol_set;
}

bool OpenLineConversion(LineConversion& conversion,
                        const PrintCharacters& characters) {
  conversion.tally = common::ConversionTally{};
  conversion.typed_tally = common::ConversionTally{};
  conversion.first_replaced_line = 0;
  conversion.first_invalid_line = 0;
  // A failure here returns before the second converter is tried; a failure of the second leaves
  // the first one open.
  if (characters.converts &&
      !common::OpenTextConverter(conversion.converter, *characters.text,
                                 *characters.symbol_set, true)) {
    return false;
  }
  return !characters.converts_typed ||
         common::OpenTextConverter(conversion.typed_converter,
                                   *characters.typed, *characters.symbol_set,
                                   true);
}

void CloseLineConversion(LineConversion& conversion) {
  // Which of the two was opened is not asked here, so CloseTextConverter has to accept one that
  // never was.
  common::CloseTextConverter(conversion.converter);
  common::CloseTextConverter(conversion.typed_converter);
}

void ConvertTypedLine(LineConversion& conversion,
                      const PrintCharacters& characters, InputLine& line,
                      InputLine& scratch) {
  if (!characters.converts_typed) return;
  // What is typed is no part of the text: its replacements are counted
  // apart, for a warning of their own.
  scratch.length = static_cast<std::uint8_t>(common::ConvertText(
      conversion.typed_converter, line.view(), scratch.chars,
      sizeof scratch.chars, conversion.typed_tally));
  // The result is built in `scratch` because the input is a view of `line` itself, which must stay
  // intact until the conversion ends.
  line = scratch;
}

void PrintConvertedText(PageState& page, common::TextFile& text,
                        LineConversion& conversion, InputLine& line,
                        PrinterStream& printer, common::Site read_site) {
  common::ConversionTally& tally = conversion.tally;
  for (;;) {
    // Comes ahead of both the end test and the read, so that gathered output is not held back
    // while the text is waited for.
    FlushBeforeRead(printer, text);
    if (common::AtEndOfText(text, read_site)) break;
    std::string_view raw(
        conversion.raw, common::ReadTextLine(text, conversion.raw,
                                             sizeof conversion.raw, read_site));
    // A byte-order mark at the start of a UTF-8 text is no character of it.
    if (text.lines_read == 1 && conversion.converter.from_utf8 &&
        raw.starts_with(kByteOrderMark)) {
      // Only the view moves on by three bytes; the same bytes at the start of a later line go to
      // the converter.
      raw.remove_prefix(kByteOrderMark.size());
    }
    // The tally runs over the whole text, so a copy from before the line shows whether this line
    // added to it.
    common::ConversionTally before = tally;
    line.length = static_cast<std::uint8_t>(common::ConvertText(
        conversion.converter, raw, line.chars, sizeof line.chars, tally));
    if (tally.replaced != before.replaced &&
        conversion.first_replaced_line == 0) {
      conversion.first_replaced_line = text.lines_read;
    }
    if (tally.invalid != before.invalid && conversion.first_invalid_line == 0) {
      conversion.first_invalid_line = text.lines_read;
    }
    HandleLine(page, line.view(), printer, text);
  }
  // Reached for an empty text too, where the loop ends at its first test.
  FinishText(page, printer);
}

void WarnOfConversion(std::string_view program, std::string_view file,
                      const PrintCharacters& characters,
                      const LineConversion& conversion) {
  // A warning that cannot be written changes nothing of the run.
  const common::ConversionTally& tally = conversion.tally;
  // The two warnings are independent: a text with both kinds of trouble gets both, each built in a
  // line of its own.
  if (tally.replaced != 0) {
    common::OutputLine line;
    StartWarning(line, program, file);
    PutReplacedCount(line, tally.replaced, characters);
    common::PutText(line, ", the first in line ");
    common::PutNumber(
        line, static_cast<std::int64_t>(conversion.first_replaced_line));
    common::PutText(line, " (another set: --symbol-set)\n");
    common::WriteMessage(line.view(), true);
  }
  if (tally.invalid != 0) {
    common::OutputLine line;
    StartWarning(line, program, file);
    common::PutText(line, "line ");
    common::PutNumber(line,
                      static_cast<std::int64_t>(conversion.first_invalid_line));
    common::PutText(line, " holds bytes that are not valid ");
    common::PutText(line, common::IsUtf8(*characters.text)
                              ? "UTF-8"
                              : characters.text->name);
    common::PutText(line,
                    ", sent as they are (name the text's character set with "
                    "--encoding, as in --encoding cp437)\n");
    common::WriteMessage(line.view(), true);
  }
}

void WarnOfTypedConversion(std::string_view program,
                           const PrintCharacters& characters,
                           const LineConversion& conversion) {
  std::size_t replaced = conversion.typed_tally.replaced;
  if (replaced == 0) return;
  common::OutputLine line;
  // The option's name takes the place of the file, as the characters came from there; no line
  // number is given.
  StartWarning(line, program, "--title");
  PutReplacedCount(line, replaced, characters);
  common::PutText(line, " (another set: --symbol-set)\n");
  common::WriteMessage(line.view(), true);
}

}  // namespace ljprint
