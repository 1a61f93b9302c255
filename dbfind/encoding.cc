#include "dbfind/encoding.h"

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

// The length of the run at the front of `bytes` of printable ASCII other
// than a quote and a backslash: characters that go out as they are
// whatever the sets, appended in one piece.
std::size_t PlainRunLength(std::string_view bytes) {
  std::size_t n = 0;
  while (n < bytes.size() && bytes[n] >= 0x20 && bytes[n] < 0x7F &&
         bytes[n] != '"' && bytes[n] != '\\') {
    ++n;
  }
  return n;
}

void AppendEscaped(unsigned char byte, std::string& out) {
  static const char kHex[] = "0123456789ABCDEF";
  out.append("\\x");
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 15]);
}

}  // namespace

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

void AppendQuoted(const Encoding& encoding, std::string_view bytes,
                  std::string& out) {
  out.push_back('"');
  while (!bytes.empty()) {
    std::size_t plain = PlainRunLength(bytes);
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
  if (encoding.database == nullptr || encoding.locale == nullptr ||
      encoding.database == encoding.locale) {
    return true;
  }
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
