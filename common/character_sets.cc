/*
 * Finds character sets by name, PCL ID or locale in one fixed table, and converts text between
 * them with iconv. The lookups return pointers into that table, and a set is recognised by its
 * address there. OpenTextConverter gathers an iconv descriptor, a locale and, for an 8-bit source,
 * a table of its valid bytes. ConvertText then copies ASCII runs directly and sends each other
 * character through iconv by itself, until CloseTextConverter releases the handles. The descriptor
 * carries conversion state, so one converter must not serve two threads at once.
 */
#include "common/character_sets.h"

#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace common {

namespace {

// The order is part of the data: kNames and the two index constants below refer to entries by
// position, so an insertion or a move here must be followed there.
const CharacterSet kSets[] = {
    {"utf-8", "UTF-8", "", ""},
    {"cp437", "IBM437", "10U", "PC-8"},
    {"cp850", "IBM850", "12U", "PC-850"},
    {"cp852", "IBM852", "17U", "PC-852"},
    {"latin1", "ISO-8859-1", "0N", "ISO 8859-1 Latin 1"},
    {"latin2", "ISO-8859-2", "2N", "ISO 8859-2 Latin 2"},
    {"latin9", "ISO-8859-15", "9N", "ISO 8859-15 Latin 9"},
    {"cp1252", "CP1252", "19U", "Windows Latin 1"},
    {"roman8", "HP-ROMAN8", "8U", "Roman-8"},
};

constexpr std::size_t kUtf8Index = 0;
constexpr std::size_t kRoman8Index = 8;

// Every name of a set, in the form NameKey makes of it.
struct SetName {
  // Compared exactly with NameKey's result, so it must be written in lower case without '-' or
  // '_'; an entry "iso-8859-1" could not be found.
  std::string_view key;
  std::size_t set;  // index into kSets
};

// Each set's `name` and `iconv_name` need an entry here in folded form, as FindCharacterSet
// searches this table alone and not kSets.
const SetName kNames[] = {
    {"utf8", 0},
    {"cp437", 1},
    {"ibm437", 1},
    {"437", 1},
    {"pc8", 1},
    {"cspc8codepage437", 1},
    {"cp850", 2},
    {"ibm850", 2},
    {"850", 2},
    {"pc850", 2},
    {"cspc850multilingual", 2},
    {"cp852", 3},
    {"ibm852", 3},
    {"852", 3},
    {"pc852", 3},
    {"cspcp852", 3},
    {"latin1", 4},
    {"iso88591", 4},
    {"l1", 4},
    {"cp819", 4},
    {"ibm819", 4},
    {"csisolatin1", 4},
    {"latin2", 5},
    {"iso88592", 5},
    {"l2", 5},
    {"csisolatin2", 5},
    {"latin9", 6},
    {"iso885915", 6},
    {"l9", 6},
    {"latin0", 6},
    {"cp1252", 7},
    {"windows1252", 7},
    {"win1252", 7},
    {"mswin1252", 7},
    {"roman8", 8},
    {"hproman8", 8},
    {"r8", 8},
    {"cshproman8", 8},
};

// The longest name looked up; longer ones are no set's.
constexpr std::size_t kMaxNameLength = 32;

// `name` in lower case without '-' and '_'; false when it is too long.
bool NameKey(std::string_view name, char (&key)[kMaxNameLength],
             std::size_t& length) {
  // The limit counts the characters kept, not the separators: "ISO_8859-1" becomes "iso88591", 8
  // characters. A key of exactly 32 still fits; the 33rd kept character makes the call fail.
  length = 0;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    if (length == kMaxNameLength) return false;
    // Plain ASCII arithmetic, 'A' (65) to 'a' (97), keeps the result independent of the locale.
    key[length++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }
  return true;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The one character at the front of `text` in `converter`'s source: its
// length, 0 when its first byte is no character.
std::size_t SourceCharacter(const TextConverter& converter,
                            std::string_view text) {
  // `text` must not be empty, as the 8-bit path reads its first byte unchecked. ConvertText sees
  // to that.
  char32_t code_point = 0;
  if (converter.from_utf8) return DecodeUtf8(text, code_point);
  unsigned char byte = static_cast<unsigned char>(text[0]);
  // 0 in the table also stands for byte 0 itself, but ConvertText has copied bytes below 0x80
  // before it asks here.
  return converter.from_bytes.code_point[byte] != 0 ? 1 : 0;
}

// The most bytes a character's transliteration is given: glibc's longest
// are a few characters.
constexpr std::size_t kMaxConvertedCharacter = 32;

// Converts the one character `character` in the locale's rules into
// `out`; returns its length. A character the target lacks and has no
// transliteration for is '?'.
std::size_t ConvertCharacter(TextConverter& converter,
                             std::string_view character,
                             char (&out)[kMaxConvertedCharacter],
                             ConversionTally& tally) {
  // iconv's signature wants a non-const pointer, though it does not write to the input.
  char* in_ptr = const_cast<char*>(character.data());
  std::size_t in_left = character.size();
  char* out_ptr = out;
  std::size_t out_left = sizeof out;
  // glibc transliterates by the calling thread's locale, so the converter's own is put in place
  // for this one call. It is put back before any return, and other threads are not affected.
  locale_t previous = uselocale(converter.locale);
  std::size_t irreversible =
      iconv(converter.converter, &in_ptr, &in_left, &out_ptr, &out_left);
  uselocale(previous);
  // iconv fails when the target lacks the character and no transliteration helps. Whatever it may
  // have written to `out` is dropped for a single '?', and the reset keeps a leftover state from
  // reaching the next character.
  if (irreversible == static_cast<std::size_t>(-1) || in_left != 0) {
    iconv(converter.converter, nullptr, nullptr, nullptr, nullptr);
    ++tally.replaced;
    out[0] = '?';
    return 1;
  }
  // The tally counts source characters, not bytes written: "€" given as "EUR" has length 3 but
  // adds 1.
  std::size_t length = static_cast<std::size_t>(out_ptr - out);
  // A character transliterated to nothing (a tag, a zero-width mark) is
  // lost from the text as surely as one given as '?'.
  if (irreversible != 0 || length == 0) ++tally.replaced;
  return length;
}

}  // namespace

std::span<const CharacterSet> AllCharacterSets() { return kSets; }

const CharacterSet* FindCharacterSet(std::string_view name) {
  char key[kMaxNameLength];
  std::size_t length = 0;
  // A name of separators alone folds to an empty key, which equals no entry and so gives nullptr.
  if (!NameKey(name, key, length)) return nullptr;
  std::string_view wanted(key, length);
  for (const SetName& entry : kNames) {
    if (entry.key == wanted) return &kSets[entry.set];
  }
  return nullptr;
}

const CharacterSet* FindSymbolSet(std::string_view id) {
  // IDs are matched exactly, unlike names: "10U" is found and "10u" is not. Sets without an ID are
  // passed over, so an empty `id` finds nothing.
  for (const CharacterSet& set : kSets) {
    if (!set.symbol_set.empty() && set.symbol_set == id) return &set;
  }
  return nullptr;
}

const CharacterSet& Utf8Set() { return kSets[kUtf8Index]; }

const CharacterSet& Roman8Set() { return kSets[kRoman8Index]; }

// Compares addresses, not contents, so callers must pass the table's own entry by reference and
// not a copy of it.
bool IsUtf8(const CharacterSet& set) { return &set == &kSets[kUtf8Index]; }

const CharacterSet* LocaleCharacterSet() {
  // A locale object of its own: the program's locale stays "C".
  locale_t locale =
      newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return nullptr;
  // The lookup comes before freelocale because the codeset string belongs to the locale object.
  // The result points into kSets and outlives it.
  const CharacterSet* set = FindCharacterSet(nl_langinfo_l(CODESET, locale));
  freelocale(locale);
  return set;
}

bool LoadByteTable(const CharacterSet& set, ByteTable& table) {
  if (IsUtf8(set)) return false;
  // iconv_open needs a terminated string, which a string_view does not promise.
  std::string from(set.iconv_name);
  // Naming the byte order makes iconv write no byte order mark and lets the four bytes be put
  // together the same way on every host.
  iconv_t converter = iconv_open("UTF-32LE", from.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  // Cleared first so that the bytes skipped below read 0 even in a table used before. When iconv
  // lacks the set, the caller's table is left as it was.
  table = ByteTable{};
  for (int byte = 0; byte < 256; ++byte) {
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* in_ptr = &in;
    char* out_ptr = reinterpret_cast<char*>(out);
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    // Returns the descriptor to its initial state, so that no byte is decoded in the light of an
    // earlier one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // A byte counts as a character if it decodes to exactly one code point of 4 bytes; otherwise
    // its entry stays 0.
    if (iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left) ==
            static_cast<std::size_t>(-1) ||
        out_left != 0) {
      continue;
    }
    // Lowest byte first: "€" arrives as AC 20 00 00 and gives 0xAC | 0x2000 = 0x20AC. The casts
    // come before the shifts so that the top byte is not shifted in a signed int.
    table.code_point[byte] = static_cast<char32_t>(out[0]) |
                             (static_cast<char32_t>(out[1]) << 8) |
                             (static_cast<char32_t>(out[2]) << 16) |
                             (static_cast<char32_t>(out[3]) << 24);
  }
  iconv_close(converter);
  return true;
}

// The first byte sets the length and, for four lead bytes, narrower bounds for the second.
// `code_point` is written on success alone.
std::size_t DecodeUtf8(std::string_view text, char32_t& code_point) {
  if (text.empty()) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  if (b[0] < 0x80) {
    code_point = b[0];
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;  // the bounds of the second byte
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could encode nothing but values below 0x80, which take
  // one byte.
  if (b[0] >= 0xC2 && b[0] <= 0xDF) {
    length = 2;
  } else if (b[0] >= 0xE0 && b[0] <= 0xEF) {
    length = 3;
    if (b[0] == 0xE0) low = 0xA0;   // no overlong form
    if (b[0] == 0xED) high = 0x9F;  // no surrogate
  } else if (b[0] >= 0xF0 && b[0] <= 0xF4) {
    length = 4;
    if (b[0] == 0xF0) low = 0x90;   // no overlong form
    if (b[0] == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  // The size test stands first, so b[1] is not read beyond the end of a sequence cut short.
  if (text.size() < length || b[1] < low || b[1] > high) return 0;
  // The mask keeps the payload of the first byte, 0x0F for length 3. For E2 82 AC, c runs 0x2,
  // 0x82, 0x20AC.
  char32_t c = b[0] & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(b[i])) return 0;
    c = (c << 6) | (b[i] & 0x3F);
  }
  code_point = c;
  return length;
}

// Needs room for up to 4 bytes at `out` and takes `c` as a valid code point without checking it.
// U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
char* PutUtf8(char* out, char32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Expects a fresh or closed converter, since the handles are overwritten without being released.
bool OpenTextConverter(TextConverter& converter, const CharacterSet& from,
                       const CharacterSet& to, bool transliterate) {
  converter.from_utf8 = IsUtf8(from);
  // An 8-bit source needs its table so that SourceCharacter can tell unassigned bytes apart before
  // iconv meets them.
  if (!converter.from_utf8 && !LoadByteTable(from, converter.from_bytes)) {
    return false;
  }
  std::string to_name(to.iconv_name);
  if (transliterate) to_name += "//TRANSLIT";
  std::string from_name(from.iconv_name);
  converter.converter = iconv_open(to_name.c_str(), from_name.c_str());
  if (converter.converter == reinterpret_cast<iconv_t>(-1)) return false;
  // Transliteration follows the locale's LC_CTYPE ("ő" becomes "o" in most
  // of them, '?' in C), taken for the conversions alone.
  converter.locale =
      newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  // The environment may name a locale that is not installed; the C rules then serve instead of
  // failing the conversion.
  if (converter.locale == static_cast<locale_t>(nullptr)) {
    converter.locale =
        newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }
  if (converter.locale == static_cast<locale_t>(nullptr)) {
    // The iconv descriptor is open by now, so it must be released before reporting failure.
    CloseTextConverter(converter);
    return false;
  }
  return true;
}

// Each handle goes back to its unopened value, so closing twice, or closing a converter that was
// never opened, does nothing.
void CloseTextConverter(TextConverter& converter) {
  if (converter.converter != reinterpret_cast<iconv_t>(-1)) {
    iconv_close(converter.converter);
    converter.converter = reinterpret_cast<iconv_t>(-1);
  }
  if (converter.locale != static_cast<locale_t>(nullptr)) {
    freelocale(converter.locale);
    converter.locale = static_cast<locale_t>(nullptr);
  }
}

std::size_t ConvertText(TextConverter& converter, std::string_view text,
                        char* out, std::size_t capacity,
                        ConversionTally& tally) {
  std::size_t length = 0;
  std::size_t i = 0;
  while (i < text.size() && length < capacity) {
    // ASCII is the same in every set: a run of it goes in one copy.
    std::size_t run = 0;
    while (i + run < text.size() &&
           static_cast<unsigned char>(text[i + run]) < 0x80) {
      ++run;
    }
    // A run longer than the room left is cut to it.
    run = std::min(run, capacity - length);
    std::memcpy(out + length, text.data() + i, run);
    length += run;
    i += run;
    // Past this point there is at least one source byte and one free byte in `out`, which
    // SourceCharacter and the copy of an invalid byte rely on.
    if (i == text.size() || length == capacity) break;
    std::size_t size = SourceCharacter(converter, text.substr(i));
    if (size == 0) {
      // Moving on by one byte lets decoding resume at the very next one, so a stray byte does not
      // swallow the valid characters after it.
      ++tally.invalid;
      out[length++] = text[i++];
      continue;
    }
    char converted[kMaxConvertedCharacter];
    std::size_t converted_length =
        ConvertCharacter(converter, text.substr(i, size), converted, tally);
    // The cut is by bytes: "ab€" to latin1 with capacity 4 has room for 2 of "EUR" and gives
    // "abEU". The character was tallied before the cut.
    converted_length = std::min(converted_length, capacity - length);
    std::memcpy(out + length, converted, converted_length);
    length += converted_length;
    i += size;
  }
  return length;
}

}  // namespace common
