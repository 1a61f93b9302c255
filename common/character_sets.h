// The character sets a text can be written in, by the names users give
// them, with what glibc's iconv calls them and the PCL symbol set that
// prints them; the locale's own set; and conversion between sets.
//
// Names are matched without regard to case, '-' or '_': "UTF8", "utf-8",
// "IBM437", "cp437", "ISO-8859-1", "latin1", "HP-ROMAN8", "roman8" ... The
// eight 8-bit sets are ASCII in bytes 0 to 127; UTF-8 is the one
// multi-byte set and has no symbol set of its own.
//
// Every conversion goes through iconv: no character table is written out
// here. The locale is read without setlocale, so that a program's other
// behaviour (numbers, messages, the dialogue) never depends on it.
#pragma once

#include <iconv.h>
#include <locale.h>

#include <cstddef>
#include <span>
#include <string_view>

namespace common {

// One character set.
struct CharacterSet {
  std::string_view name;             // the name shown to users: "cp437"
  std::string_view iconv_name;       // glibc iconv's name: "IBM437"
  std::string_view symbol_set;       // PCL symbol set ID: "10U"; "" for UTF-8
  std::string_view symbol_set_name;  // its name on a printer: "PC-8"
};

// Every set, UTF-8 first, then the 8-bit ones in the order of the manuals.
std::span<const CharacterSet> AllCharacterSets();

// The set named `name` (any of its names, any case); nullptr when unknown.
const CharacterSet* FindCharacterSet(std::string_view name);

// The 8-bit set whose PCL symbol set ID is `id` ("10U"); nullptr if none.
const CharacterSet* FindSymbolSet(std::string_view id);

// UTF-8, and Roman-8: the set every PCL printer has and selects at reset.
const CharacterSet& Utf8Set();
const CharacterSet& Roman8Set();

// Whether `set` is UTF-8.
bool IsUtf8(const CharacterSet& set);

// The character set of the locale the environment names (LC_ALL, then
// LC_CTYPE, then LANG, as nl_langinfo(CODESET) tells it); nullptr when
// it is none of the sets above (the C locale's ASCII among them) or the
// locale is not installed.
const CharacterSet* LocaleCharacterSet();

// The Unicode code point of every byte of an 8-bit set, as iconv decodes
// it; 0 where the set has no character (byte 0 decodes to 0 as well).
struct ByteTable {
  char32_t code_point[256] = {};
};

// Fills `table` for the 8-bit `set`; false when iconv lacks the set (or
// `set` is UTF-8).
bool LoadByteTable(const CharacterSet& set, ByteTable& table);

// Length of the valid UTF-8 sequence at the front of `text` (1 to 4),
// with its code point in `code_point`; 0 when the first byte starts none
// (a stray continuation byte, an overlong form, a surrogate, beyond
// U+10FFFF, cut short).
std::size_t DecodeUtf8(std::string_view text, char32_t& code_point);

// Writes `code_point` in UTF-8 (1 to 4 bytes) at `out`; returns the end.
char* PutUtf8(char* out, char32_t code_point);

// A conversion from one set to another.
struct TextConverter {
  iconv_t converter = reinterpret_cast<iconv_t>(-1);
  locale_t locale = static_cast<locale_t>(nullptr);  // transliteration rules
  bool from_utf8 = false;
  ByteTable from_bytes;  // an 8-bit source's characters, to know its bytes
};

// What conversions have done so far.
struct ConversionTally {
  std::size_t replaced = 0;  // characters transliterated or given as '?'
  std::size_t invalid = 0;   // bytes that are no character of the source
};

// Opens a conversion from `from` to `to`. With `transliterate`, a
// character `to` lacks is transliterated as glibc does in the locale's
// rules ("“" to '"', "€" to "EUR"), else it becomes '?'. False when iconv
// lacks one of the sets.
bool OpenTextConverter(TextConverter& converter, const CharacterSet& from,
                       const CharacterSet& to, bool transliterate);

// Releases what OpenTextConverter took.
void CloseTextConverter(TextConverter& converter);

// Converts `text`, writing at most `capacity` bytes at `out` (the rest is
// cut off, as in a ShortString); returns the bytes written. ASCII goes
// through as it is, control characters included; a byte that is no
// character of the source is copied as it is and counted in `tally`, as
// are the characters replaced.
std::size_t ConvertText(TextConverter& converter, std::string_view text,
                        char* out, std::size_t capacity,
                        ConversionTally& tally);

}  // namespace common
