// The two character sets of dbfind's text: the database's (--encoding),
// in which the records' text and the scanned key words are stored, and
// the locale's, in which the output is written and WORDs are typed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/character_sets.h"

namespace dbfind {

struct Encoding {
  const common::CharacterSet* database = nullptr;  // nullptr: bytes alone
  const common::CharacterSet* locale = nullptr;    // nullptr: ASCII alone
  common::ByteTable database_bytes;  // the characters of an 8-bit database set
  common::ByteTable locale_bytes;    // the characters of an 8-bit locale set
  // Typed words from the locale's set into the database's: opened by the
  // first word that needs it, kept for the rest of the run.
  common::TextConverter words;
  // Both sets wait to be found from the locale (DeferLocaleEncoding).
  bool locale_pending = false;
};

// Sets `encoding` up for the two sets (either may be nullptr); false when
// iconv lacks one of them.
bool SetUpEncoding(Encoding& encoding, const common::CharacterSet* database,
                   const common::CharacterSet* locale);

// Leaves both sets to be found from the locale when first needed, by
// SettleEncoding: the database's is the locale's when that is UTF-8, else
// none. Until then the sets are unknown, as for ASCII text they may be.
void DeferLocaleEncoding(Encoding& encoding);

// Finds the sets DeferLocaleEncoding left, if still pending; false when
// iconv lacks the locale's.
bool SettleEncoding(Encoding& encoding);

// Whether `bytes` is all ASCII, which is shown the same in every set.
bool IsAsciiText(std::string_view bytes);

// Closes the conversion of typed words, if one was opened.
void CloseEncoding(Encoding& encoding);

// The character of database text at the front of `bytes` (not empty): its
// length, and its code point in `code_point`; 0 when the first byte starts
// no character of the database's set. Without a set only ASCII is one.
std::size_t DatabaseCharacter(const Encoding& encoding, std::string_view bytes,
                              char32_t& code_point);

// The length of the front of `bytes` that is printable ASCII other than a
// quote and a backslash: text that is quoted as it is whatever the sets.
std::size_t PlainTextLength(std::string_view bytes);

// The room CopyPlainText needs after the text it copies.
constexpr std::size_t kPlainTestRoom = 16;

// Copies `text` to `to`, which has kPlainTestRoom bytes of room after it,
// and returns PlainTextLength(text), tested in the copy 16 bytes at a time
// (the room cleared, so that no byte past the text counts).
std::size_t CopyPlainText(char* to, std::string_view text);

// Appends database text `bytes` in double quotes: every character that is
// no control character (C0, DEL, C1) and that the locale's set has, in
// that set; a quote and a backslash escaped by a backslash; every other
// byte as \xHH, so that no stored text can drive the terminal.
void AppendQuoted(const Encoding& encoding, std::string_view bytes,
                  std::string& out);

// Whether `bytes` is all characters of the database's set (always, without
// one).
bool IsDatabaseText(const Encoding& encoding, std::string_view bytes);

// Whether typed words are converted into the database's set: both sets
// are known and differ.
inline bool WordsNeedConversion(const Encoding& encoding) {
  return encoding.database != nullptr && encoding.locale != nullptr &&
         encoding.database != encoding.locale;
}

// `word` as typed, in the locale's set, converted into the database's (as
// it is when either set is unknown or both are one). False when it holds
// characters the database's set lacks, each then given as '?'.
bool WordInDatabaseSet(Encoding& encoding, std::string_view word,
                       std::string& converted);

}  // namespace dbfind
