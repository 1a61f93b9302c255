// ConvertText on any bytes between any two of the character sets, against
// iconv itself: the output never passes its capacity; from UTF-8, the
// bytes counted invalid are those DecodeUtf8 refuses, and DecodeUtf8
// accepts exactly what iconv decodes; a text converted with nothing
// replaced and nothing invalid converts back to itself.
#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/character_sets.h"
#include "fuzz/fuzz_support.h"

namespace {

// Whether iconv decodes the whole of `text` as UTF-8.
bool IconvTakesUtf8(std::string_view text) {
  static iconv_t decoder = iconv_open("UTF-32LE", "UTF-8");
  FUZZ_CHECK(decoder != reinterpret_cast<iconv_t>(-1));
  iconv(decoder, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  std::string out(4 * text.size() + 4, '\0');
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  return iconv(decoder, &in, &in_left, &out_ptr, &out_left) !=
             static_cast<std::size_t>(-1) &&
         in_left == 0;
}

// Bytes of `text` that DecodeUtf8 refuses, one at a time as ConvertText
// passes them.
std::size_t InvalidUtf8Bytes(std::string_view text) {
  std::size_t invalid = 0;
  while (!text.empty()) {
    char32_t code_point = 0;
    std::size_t length = common::DecodeUtf8(text, code_point);
    if (length == 0) {
      ++invalid;
      length = 1;
    }
    text.remove_prefix(length);
  }
  return invalid;
}

// The whole of `text` converted, with room for any transliteration.
std::string Convert(common::TextConverter& converter, std::string_view text,
                    common::ConversionTally& tally) {
  std::string out(8 * text.size() + 8, '\0');
  out.resize(
      common::ConvertText(converter, text, out.data(), out.size(), tally));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  std::span<const common::CharacterSet> sets = common::AllCharacterSets();
  const common::CharacterSet& from = sets[data[0] % sets.size()];
  const common::CharacterSet& to = sets[data[0] / sets.size() % sets.size()];
  std::size_t capacity = 1 + data[1];
  std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  static common::TextConverter converters[9][9];
  std::size_t from_index = static_cast<std::size_t>(&from - sets.data());
  std::size_t to_index = static_cast<std::size_t>(&to - sets.data());
  common::TextConverter& converter = converters[from_index][to_index];
  if (converter.converter == reinterpret_cast<iconv_t>(-1)) {
    FUZZ_CHECK(common::OpenTextConverter(converter, from, to, true));
  }

  char cut[256];
  common::ConversionTally cut_tally;
  std::size_t length =
      common::ConvertText(converter, text, cut, capacity, cut_tally);
  FUZZ_CHECK(length <= capacity);

  common::ConversionTally tally;
  std::string whole = Convert(converter, text, tally);
  FUZZ_CHECK(whole.compare(0, length, cut, length) == 0);
  FUZZ_CHECK(tally.invalid <= text.size());
  if (common::IsUtf8(from)) {
    FUZZ_CHECK(tally.invalid == InvalidUtf8Bytes(text));
    FUZZ_CHECK((tally.invalid == 0) == IconvTakesUtf8(text));
  }
  if (tally.invalid == 0 && tally.replaced == 0) {
    common::TextConverter& back = converters[to_index][from_index];
    if (back.converter == reinterpret_cast<iconv_t>(-1)) {
      FUZZ_CHECK(common::OpenTextConverter(back, to, from, true));
    }
    common::ConversionTally back_tally;
    FUZZ_CHECK(Convert(back, whole, back_tally) == text);
    FUZZ_CHECK(back_tally.invalid == 0 && back_tally.replaced == 0);
  }
  return 0;
}
