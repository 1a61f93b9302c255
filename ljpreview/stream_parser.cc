#include "ljpreview/stream_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ljpreview {

namespace {

constexpr char kEsc = 27;
constexpr double kEpsilon = 1e-6;

// Tab stops: every 8 columns.
constexpr int kTabColumns = 8;

// The printer's power-up pitch and line spacing: 10 characters and
// 6 lines per inch.
constexpr double kResetHmi = 72.0 / 10;
constexpr double kResetVmi = 72.0 / 6;

// Goes to the first line of a fresh page: its baseline lies 3/4 of the line
// spacing below the top margin.
void GoToFirstLine(PrinterState& printer) {
  printer.line = 0;
  printer.baseline = kTopMargin + 0.75 * printer.vmi;
  printer.line_fixed = false;
  printer.marked = false;
  printer.page_full = false;
}

void CarriageReturn(PrinterState& printer) {
  printer.x = 0;
  printer.column = 0;
}

// Ejects the page when something is on it; true when it did.
bool EjectPage(PrinterState& printer, Page& page) {
  bool ejected = printer.marked;
  if (ejected) page.number = ++printer.pages;
  GoToFirstLine(printer);
  return ejected;
}

void SelectSymbolSet(PrinterState& printer, SymbolSet set) {
  printer.symbol_set = set;
  printer.prints_128_to_159 = Prints128To159(set);
}

// The settings of a reset; the text length is the page length less 1 inch
// in whole lines at 6 lines per inch, kept as a position on the page.
void ResetSettings(PrinterState& printer) {
  printer.hmi = kResetHmi;
  printer.vmi = kResetVmi;
  SelectSymbolSet(printer, kRoman8);
  CarriageReturn(printer);
  double lines =
      std::floor((printer.paper->height - 72.0) / kResetVmi + kEpsilon);
  printer.text_bottom = kTopMargin + lines * kResetVmi;
  GoToFirstLine(printer);
}

// Counts one thing skipped; true when it is the first, which the caller
// then describes (only the first is described: a stream of binary bytes
// costs no string per byte).
bool CountSkip(PrinterState& printer, std::uint64_t offset) {
  SkipTally& tally = printer.skipped;
  if (tally.count++ != 0) return false;
  tally.first_offset = offset;
  return true;
}

std::string HexByte(unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[byte >> 4] + kHex[byte & 15];
}

// "ESC" and the sequence's bytes so far, unprintable ones in hex.
std::string DescribeSequence(const Sequence& sequence) {
  std::string text = sequence.byte_count == 0 ? "ESC" : "ESC ";
  for (std::uint8_t i = 0; i < sequence.byte_count; ++i) {
    unsigned char byte = static_cast<unsigned char>(sequence.bytes[i]);
    if (byte > 32 && byte < 127) {
      text.push_back(static_cast<char>(byte));
    } else {
      text += "<" + HexByte(byte) + ">";
    }
  }
  if (sequence.byte_count == sizeof sequence.bytes) text += "...";
  return text;
}

void SkipSequence(PrinterState& printer, std::string_view why) {
  if (!CountSkip(printer, printer.sequence.offset)) return;
  std::string what = DescribeSequence(printer.sequence);
  if (!why.empty()) what.append(" (").append(why).append(")");
  printer.skipped.first_what = std::move(what);
}

// Whether `byte` is text in a set that prints bytes 128 to 159 when
// `prints_128_to_159` is set.
bool IsPrintable(unsigned char byte, bool prints_128_to_159) {
  return (byte >= 32 && byte <= 126) || byte >= 160 ||
         (byte >= 128 && prints_128_to_159);
}

// A character that finds the page full is skipped, counted once a page.
void NotePageFull(PrinterState& printer, std::uint64_t offset) {
  if (printer.page_full) return;
  printer.page_full = true;
  if (CountSkip(printer, offset)) {
    printer.skipped.first_what =
        "characters beyond " + std::to_string(kMaxPageChars) + " on one page";
  }
}

// Places a run of printable bytes at the cursor, each on its cell, the
// ones past the right margin dropped. The cursor is kept in registers for
// the run: the same additions as one character at a time.
std::size_t PlaceChars(PrinterState& printer, const unsigned char* bytes,
                       std::size_t count, Page& page) {
  const Paper& paper = *printer.paper;
  const double hmi = printer.hmi;
  const double last_x = paper.logical_width + kEpsilon - hmi;
  const bool upper = printer.prints_128_to_159;
  double x = printer.x;
  std::int32_t column = printer.column;
  std::size_t i = 0;
  for (; i < count && IsPrintable(bytes[i], upper); ++i) {
    if (x > last_x) continue;  // past the right margin: the cursor stays
    if (bytes[i] != ' ') {
      // Filled in place: a character put together first and then copied
      // was built on the stack in pieces that the processor could not
      // forward to the copy's wider loads, a stall of some 30 cycles for
      // every character.
      PlacedChar& c = page.chars.emplace_back();
      c.x = paper.logical_left + x;
      c.baseline = printer.baseline;
      c.cell_width = hmi;
      c.line = printer.line;
      c.column = column;
      c.byte = bytes[i];
      c.symbol_set = printer.symbol_set;
    }
    printer.marked = true;
    printer.line_fixed = true;
    x += hmi;
    ++column;
  }
  printer.x = x;
  printer.column = column;
  return i;
}

// Prints the printable bytes at the front of `bytes`; returns how many.
std::size_t PrintRun(PrinterState& printer, const unsigned char* bytes,
                     std::size_t count, Page& page) {
  if (page.chars.size() + count <= kMaxPageChars) {
    return PlaceChars(printer, bytes, count, page);
  }
  // Near the limit: a character at a time; one that finds the page full
  // moves the cursor and is not kept.
  double last_x = printer.paper->logical_width + kEpsilon - printer.hmi;
  std::size_t i = 0;
  for (; i < count && IsPrintable(bytes[i], printer.prints_128_to_159); ++i) {
    unsigned char byte = bytes[i];
    if (byte != ' ' && page.chars.size() == kMaxPageChars) {
      if (printer.x <= last_x) NotePageFull(printer, printer.offset + i);
      byte = ' ';
    }
    PlaceChars(printer, &byte, 1, page);
  }
  return i;
}

// The column of the cursor after a move other than one column right; a
// pitch change can leave x between two columns.
void TakeColumn(PrinterState& printer) {
  printer.column = static_cast<std::int32_t>(printer.x / printer.hmi + 0.5);
}

// One line down; past the bottom margin the page is ejected. True when a
// page was ejected.
bool LineFeed(PrinterState& printer, Page& page) {
  printer.line_fixed = true;
  if (printer.baseline + 1.25 * printer.vmi > printer.text_bottom + kEpsilon) {
    return EjectPage(printer, page);
  }
  printer.baseline += printer.vmi;
  ++printer.line;
  return false;
}

void HorizontalTab(PrinterState& printer) {
  int column = static_cast<int>(std::floor(printer.x / printer.hmi + kEpsilon));
  double x = (column / kTabColumns + 1) * kTabColumns * printer.hmi;
  printer.x = std::min(x, printer.paper->logical_width);
  TakeColumn(printer);
}

void Backspace(PrinterState& printer) {
  printer.x = std::max(0.0, printer.x - printer.hmi);
  TakeColumn(printer);
}

// One byte of text; true when it ejected a page.
bool TextByte(PrinterState& printer, unsigned char byte, Page& page) {
  if (IsPrintable(byte, printer.prints_128_to_159)) {
    PrintRun(printer, &byte, 1, page);
    return false;
  }
  switch (byte) {
    case kEsc:
      printer.sequence = Sequence{};
      printer.sequence.offset = printer.offset;
      printer.state = ParseState::kEscape;
      return false;
    case '\r':
      CarriageReturn(printer);
      return false;
    case '\n':
      return LineFeed(printer, page);
    case '\f':
      return EjectPage(printer, page);
    case '\b':
      Backspace(printer);
      return false;
    case '\t':
      HorizontalTab(printer);
      return false;
    default:
      if (CountSkip(printer, printer.offset)) {
        printer.skipped.first_what = "control byte " + HexByte(byte);
      }
      return false;
  }
}

// ESC E: prints a marked page and restores the power-up settings.
bool ResetPrinter(PrinterState& printer, Page& page) {
  bool ejected = EjectPage(printer, page);
  ResetSettings(printer);
  return ejected;
}

// The value of the current element; false when it is no number.
bool SequenceValue(const Sequence& sequence, double& value) {
  if (sequence.value_too_long) return false;
  if (sequence.value_length == 0) {
    value = 0;  // an empty value field counts as 0
    return true;
  }
  std::string text(sequence.value, sequence.value_length);
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

bool IsLineSpacing(double lines_per_inch) {
  for (int valid : {1, 2, 3, 4, 6, 8, 12, 16, 24, 48}) {
    if (lines_per_inch == valid) return true;
  }
  return false;
}

// Sets the line spacing; before anything is printed on the page's first
// line that line moves to where the new spacing puts it.
void SetLineSpacing(PrinterState& printer, double lines_per_inch) {
  printer.vmi = 72.0 / lines_per_inch;
  if (!printer.line_fixed) printer.baseline = kTopMargin + 0.75 * printer.vmi;
}

// ESC ( ID: selects the symbol set of the ID (its number and the letter
// `parameter`); one the printer lacks selects Roman-8 and is false.
bool SymbolSetSelection(PrinterState& printer, char parameter, double value) {
  SymbolSet set = kRoman8;
  bool known = false;
  if (value >= 0 && value < 10000 && value == std::floor(value)) {
    char id[8];
    char* end =
        std::to_chars(id, id + sizeof id - 1, static_cast<int>(value)).ptr;
    *end++ = parameter;
    known = FindSymbolSet(
        std::string_view(id, static_cast<std::size_t>(end - id)), set);
  }
  SelectSymbolSet(printer, set);
  return known;
}

// ESC ( s ... : the font's attributes. Only the pitch changes the grid.
bool FontAttribute(PrinterState& printer, char parameter, double value) {
  switch (parameter) {
    case 'H':
      if (value <= 0 || value > 576) return false;
      printer.hmi = 72.0 / value;
      TakeColumn(printer);
      return true;
    case 'P':
      return value == 0;  // fixed spacing
    case 'S':
      return value == 0;  // upright
    case 'B':
      return value == 0;  // medium stroke weight
    case 'V':
      return value >= 0;  // height: the glyph follows the pitch
    case 'T':
      return value >= 0;  // typeface: one monospaced face here
    default:
      return false;
  }
}

// Applies one element; false when it is outside the subset. `ejected` is
// set when it ejected a page.
bool ApplyElement(PrinterState& printer, char parameter, Page& page,
                  bool& ejected) {
  const Sequence& s = printer.sequence;
  double value = 0;
  if (!SequenceValue(s, value)) return false;
  if (s.parameterized == '(' && s.group == 's') {
    return FontAttribute(printer, parameter, value);
  }
  if (s.parameterized == '(' && s.group == 0) {
    return SymbolSetSelection(printer, parameter, value);
  }
  if (s.parameterized == '&' && s.group == 'l' && parameter == 'D') {
    if (!IsLineSpacing(value)) return false;
    SetLineSpacing(printer, value);
    return true;
  }
  if (s.parameterized == '&' && s.group == 'l' && parameter == 'H') {
    ejected = EjectPage(printer, page);  // paper source: feeds a new sheet
    return value >= 0;
  }
  return false;
}

// Whether the element ended by `parameter` carries data bytes.
bool CarriesData(const Sequence& sequence, char parameter) {
  return parameter == 'W' || (sequence.parameterized == '&' &&
                              sequence.group == 'p' && parameter == 'X');
}

void KeepSequenceByte(Sequence& sequence, unsigned char byte) {
  if (sequence.byte_count < sizeof sequence.bytes) {
    sequence.bytes[sequence.byte_count++] = static_cast<char>(byte);
  }
}

// Ends the sequence: back to text, counted when it held something unknown.
void EndSequence(PrinterState& printer) {
  if (printer.sequence.unknown) SkipSequence(printer, "");
  printer.state = ParseState::kText;
}

// A parameter character ends the current element. True when a page was
// ejected.
bool EndElement(PrinterState& printer, unsigned char byte, Page& page) {
  Sequence& s = printer.sequence;
  bool final = byte >= 64 && byte <= 94;
  char parameter = static_cast<char>(final ? byte : byte - 32);
  bool ejected = false;
  if (CarriesData(s, parameter)) {
    double count = 0;
    s.unknown = true;
    printer.data_left = SequenceValue(s, count) && count > 0
                            ? static_cast<std::uint64_t>(std::min(count, 1e15))
                            : 0;
    if (printer.data_left > 0) {
      SkipSequence(printer, "and its data");
      printer.state = ParseState::kData;
      return false;
    }
    EndSequence(printer);
    return false;
  }
  if (!ApplyElement(printer, parameter, page, ejected)) s.unknown = true;
  s.value_length = 0;
  s.value_too_long = false;
  if (final) EndSequence(printer);
  return ejected;
}

bool IsValueChar(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || byte == '.' || byte == '+' ||
         byte == '-';
}

// A sequence cut short by the next ESC is dropped; the cut "ESC & l 0" of
// the restore is expected and not counted.
void CutByEscape(PrinterState& printer) {
  const Sequence& s = printer.sequence;
  bool restore_piece = s.parameterized == '&' && s.group == 'l';
  if (!restore_piece || s.unknown) SkipSequence(printer, "cut short by ESC");
  printer.sequence = Sequence{};
  printer.sequence.offset = printer.offset;
  printer.state = ParseState::kEscape;
}

bool ValueByte(PrinterState& printer, unsigned char byte, Page& page);

// The byte after ESC.
bool EscapeByte(PrinterState& printer, unsigned char byte, Page& page) {
  Sequence& s = printer.sequence;
  if (byte >= 33 && byte <= 47) {
    KeepSequenceByte(s, byte);
    s.parameterized = static_cast<char>(byte);
    printer.state = ParseState::kParameterized;
    return false;
  }
  if (byte >= 48 && byte <= 126) {
    KeepSequenceByte(s, byte);
    printer.state = ParseState::kText;
    if (byte == 'E') return ResetPrinter(printer, page);
    SkipSequence(printer, "");
    return false;
  }
  SkipSequence(printer, "ESC alone");
  printer.state = ParseState::kText;
  return TextByte(printer, byte, page);
}

// The byte after the parameterized character: a group character or the
// start of the values.
bool GroupByte(PrinterState& printer, unsigned char byte, Page& page) {
  printer.state = ParseState::kValue;
  if (byte >= 96 && byte <= 126) {
    KeepSequenceByte(printer.sequence, byte);
    printer.sequence.group = static_cast<char>(byte);
    return false;
  }
  return ValueByte(printer, byte, page);
}

bool ValueByte(PrinterState& printer, unsigned char byte, Page& page) {
  Sequence& s = printer.sequence;
  if (byte == kEsc) {
    CutByEscape(printer);
    return false;
  }
  KeepSequenceByte(s, byte);
  if (IsValueChar(byte)) {
    if (s.value_length < sizeof s.value) {
      s.value[s.value_length++] = static_cast<char>(byte);
    } else {
      s.value_too_long = true;
    }
    return false;
  }
  if (byte >= 64 && byte <= 126) return EndElement(printer, byte, page);
  SkipSequence(printer, "malformed");
  printer.state = ParseState::kText;
  return TextByte(printer, byte, page);
}

// Skips the data bytes at the front of `count` bytes, as many as are left;
// returns how many.
std::size_t SkipData(PrinterState& printer, std::size_t count) {
  std::size_t run = static_cast<std::size_t>(
      std::min<std::uint64_t>(printer.data_left, count));
  printer.data_left -= run;
  if (printer.data_left == 0) printer.state = ParseState::kText;
  return run;
}

// One byte of the stream; true when it ejected a page.
bool ParseByte(PrinterState& printer, unsigned char byte, Page& page) {
  switch (printer.state) {
    case ParseState::kText:
      return TextByte(printer, byte, page);
    case ParseState::kEscape:
      return EscapeByte(printer, byte, page);
    case ParseState::kParameterized:
      return GroupByte(printer, byte, page);
    case ParseState::kValue:
      return ValueByte(printer, byte, page);
    case ParseState::kData:
      SkipData(printer, 1);
      return false;
  }
  return false;
}

}  // namespace

void StartPrinter(PrinterState& printer, const Paper& paper) {
  printer = PrinterState{};
  printer.paper = &paper;
  ResetSettings(printer);
}

bool ParseUntilPage(PrinterState& printer, std::string_view& bytes,
                    Page& page) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t used = 0;
  bool ejected = false;
  while (used < bytes.size() && !ejected) {
    if (printer.state == ParseState::kText &&
        IsPrintable(data[used], printer.prints_128_to_159)) {
      // Text, the most of a stream, a run at a time.
      std::size_t run =
          PrintRun(printer, data + used, bytes.size() - used, page);
      used += run;
      printer.offset += run;
      continue;
    }
    if (printer.state == ParseState::kData) {
      // The data of a skipped sequence, as much as the piece holds at once.
      std::size_t run = SkipData(printer, bytes.size() - used);
      used += run;
      printer.offset += run;
      continue;
    }
    ejected = ParseByte(printer, data[used++], page);
    ++printer.offset;
  }
  bytes.remove_prefix(used);
  return ejected;
}

bool FinishStream(PrinterState& printer, Page& page) {
  // A sequence in its data bytes has been counted already.
  if (printer.state != ParseState::kText &&
      printer.state != ParseState::kData) {
    SkipSequence(printer, "cut short by the end of the stream");
  }
  printer.state = ParseState::kText;
  printer.ended_inside_page = printer.marked;
  return EjectPage(printer, page);
}

}  // namespace ljpreview
