#include "dbfind/encoding.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

namespace dbfind {

namespace {

// Whether `code_point` is a control character: C0, DEL or C1.
bool IsControl(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

// Appends `code_point` in the locale's set; false when the set lacks it.
bool AppendInLocale(const Encoding& encoding, char32_t code_point,
                    std::string& out) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
    return true;
  }
  if (encoding.locale == nullptr) return false;
  if (common::IsUtf8(*encoding.locale)) {
    char bytes[4];
    char* end = common::PutUtf8(bytes, code_point);
    out.append(bytes, static_cast<std::size_t>(end - bytes));
    return true;
  }
  for (std::size_t byte = 0x80; byte < 256; ++byte) {
    if (encoding.locale_bytes.code_point[byte] == code_point) {
      out.push_back(static_cast<char>(byte));
      return true;
    }
  }
  return false;
}

// Whether `c` is printable ASCII other than a quote and a backslash.
bool IsPlain(char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

#if defined(__SSE2__)
// Bit i set where byte i of the 16 at `bytes` is plain: compared signed,
// the bytes from 0x80 on are below 0x20.
unsigned PlainMask(const char* bytes) {
  __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(0x1F)),
                                    _mm_cmplt_epi8(block, _mm_set1_epi8(0x7F)));
  __m128i escaped = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')),
                                 _mm_cmpeq_epi8(block, _mm_set1_epi8('\\')));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_andnot_si128(escaped, printable)));
}
#endif

void AppendEscaped(unsigned char byte, std::string& out) {
  static const char kHex[] = "0123456789ABCDEF";
  out.append("\\x");
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 15]);
}

}  // namespace

std::size_t PlainTextLength(std::string_view bytes) {
  std::size_t n = 0;
#if defined(__SSE2__)
  // 16 bytes at a time, then the last 16 again for the rest, so that no
  // byte past the text is read (it may end a mapped file); a text shorter
  // than 16 byte by byte.
  for (; bytes.size() - n >= 16; n += 16) {
    unsigned mask = PlainMask(bytes.data() + n);
    if (mask != 0xFFFF) {
      return n + static_cast<std::size_t>(__builtin_ctz(~mask));
    }
  }
  if (n == bytes.size()) return n;
  if (bytes.size() >= 16) {
    // The last 16 bytes, of which those before `n` are known plain.
    std::size_t known = 16 - (bytes.size() - n);
    unsigned mask = PlainMask(bytes.data() + bytes.size() - 16) >> known;
    return n + static_cast<std::size_t>(__builtin_ctz(~mask));
  }
#endif
  while (n < bytes.size() && IsPlain(bytes[n])) ++n;
  return n;
}

bool SetUpEncoding(Encoding& encoding, const common::CharacterSet* database,
                   const common::CharacterSet* locale) {
  encoding.database = database;
  encoding.locale = locale;
  if (database != nullptr && !common::IsUtf8(*database) &&
      !common::LoadByteTable(*database, encoding.database_bytes)) {
    return false;
  }
  return locale == nullptr || common::IsUtf8(*locale) ||
         common::LoadByteTable(*locale, encoding.locale_bytes);
}

void DeferLocaleEncoding(Encoding& encoding) {
  encoding.database = nullptr;
  encoding.locale = nullptr;
  encoding.locale_pending = true;
}

bool SettleEncoding(Encoding& encoding) {
  if (!encoding.locale_pending) return true;
  encoding.locale_pending = false;
  const common::CharacterSet* locale = common::LocaleCharacterSet();
  const common::CharacterSet* database =
      locale != nullptr && common::IsUtf8(*locale) ? locale : nullptr;
  return SetUpEncoding(encoding, database, locale);
}

bool IsAsciiText(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::size_t DatabaseCharacter(const Encoding& encoding, std::string_view bytes,
                              char32_t& code_point) {
  unsigned char first = static_cast<unsigned char>(bytes[0]);
  if (first < 0x80) {
    code_point = first;
    return 1;
  }
  if (encoding.database == nullptr) return 0;
  if (common::IsUtf8(*encoding.database)) {
    return common::DecodeUtf8(bytes, code_point);
  }
  code_point = encoding.database_bytes.code_point[first];
  return code_point != 0 ? 1 : 0;
}

std::size_t CopyPlainText(char* to, std::string_view text) {
  std::memcpy(to, text.data(), text.size());
#if defined(__SSE2__)
  std::memset(to + text.size(), 0, kPlainTestRoom);  // a zero is not plain
  std::size_t n = 0;
  for (;; n += 16) {
    unsigned mask = PlainMask(to + n);
    if (mask != 0xFFFF)
      return n + static_cast<std::size_t>(__builtin_ctz(~mask));
  }
#else
  return PlainTextLength(text);
#endif
}

void AppendQuoted(const Encoding& encoding, std::string_view bytes,
                  std::string& out) {
  // Plain text, the usual, goes in runs of one append each; a record's
  // plain lines are quoted in place by its emitter and never come here.
  out.push_back('"');
  while (!bytes.empty()) {
    std::size_t plain = PlainTextLength(bytes);
    out.append(bytes.data(), plain);
    bytes.remove_prefix(plain);
    if (bytes.empty()) break;
    char32_t code_point = 0;
    std::size_t length = DatabaseCharacter(encoding, bytes, code_point);
    if (length != 0 && (code_point == '"' || code_point == '\\')) {
      out.push_back('\\');
      out.push_back(static_cast<char>(code_point));
    } else if (length == 0 || IsControl(code_point) ||
               !AppendInLocale(encoding, code_point, out)) {
      if (length == 0) length = 1;
      for (std::size_t i = 0; i < length; ++i) {
        AppendEscaped(static_cast<unsigned char>(bytes[i]), out);
      }
    }
    bytes.remove_prefix(length);
  }
  out.push_back('"');
}

bool IsDatabaseText(const Encoding& encoding, std::string_view bytes) {
  if (encoding.database == nullptr) return true;
  while (!bytes.empty()) {
    char32_t code_point = 0;
    std::size_t length = DatabaseCharacter(encoding, bytes, code_point);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

void CloseEncoding(Encoding& encoding) {
  common::CloseTextConverter(encoding.words);
}

bool WordInDatabaseSet(Encoding& encoding, std::string_view word,
                       std::string& converted) {
  converted.assign(word);
  if (!WordsNeedConversion(encoding)) return true;
  common::TextConverter& converter = encoding.words;
  if (converter.converter == reinterpret_cast<iconv_t>(-1) &&
      !common::OpenTextConverter(converter, *encoding.locale,
                                 *encoding.database, false)) {
    return true;  // SetUpEncoding found both sets: not met in practice
  }
  // A character takes at most 4 bytes in either set.
  converted.resize(4 * word.size());
  common::ConversionTally tally;
  converted.resize(common::ConvertText(converter, word, converted.data(),
                                       converted.size(), tally));
  return tally.replaced == 0;
}

}  // namespace dbfind
