#include "dbcomp/index_file.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/files.h"

namespace dbcomp {

namespace {

constexpr common::Site kSiteCreateIndex{0x0013, 0x0001};
constexpr common::Site kSiteWriteIndex{0x0013, 0x0002};
constexpr common::Site kSiteCloseIndex{0x0013, 0x0003};

// The listing writes three numbers on each of up to 15000 lines, so its
// fields are built in place with whole words of digits rather than a
// division per digit pair.

// The decimal digits of two values below 10^8, each as a word of eight
// digits with leading zeros, one a byte, the first in the lowest byte.
struct DigitWords {
  std::uint64_t first;
  std::uint64_t second;
};

// A value is worked out side by side in a word: two halves of four digits
// in 32-bit lanes, then four pairs in 16-bit lanes, then eight digits in
// bytes. A division by a constant is a multiplication and a shift, exact
// over the range of its lane.
#if defined(__SSE2__)
// Both values at once, one in each 64-bit half of an SSE2 register: half
// the instructions of two words in general registers.
[[gnu::always_inline]] inline DigitWords EightDigitsOfTwo(
    std::uint32_t first, std::uint32_t second) {
  // The lanes take the values' bits as they are.
  __m128i values =
      _mm_unpacklo_epi64(_mm_cvtsi32_si128(static_cast<int>(first)),
                         _mm_cvtsi32_si128(static_cast<int>(second)));
  // x / 10000 as x * ceil(2^45 / 10000) >> 45, exact for 32 bits.
  __m128i high = _mm_srli_epi64(
      _mm_mul_epu32(values, _mm_set1_epi32(static_cast<int>(3518437209u))), 45);
  __m128i low =
      _mm_sub_epi32(values, _mm_mul_epu32(high, _mm_set1_epi32(10000)));
  __m128i fours = _mm_or_si128(high, _mm_slli_epi64(low, 32));
  // x / 100 as x * 5243 >> 19, exact below 10^4.
  __m128i hundreds =
      _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi16(5243)), 3);
  // The remainder x - 100 * (x / 100) as one multiply-add of the 16-bit
  // halves of each lane, x beside its quotient, by 1 and -100.
  __m128i remainders =
      _mm_madd_epi16(_mm_or_si128(fours, _mm_slli_epi32(hundreds, 16)),
                     _mm_set1_epi32(static_cast<int>(0xFF9C0001u)));
  __m128i pairs = _mm_or_si128(hundreds, _mm_slli_epi32(remainders, 16));
  // x / 10 as x * 6554 >> 16, exact below 100.
  __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
  __m128i digits = _mm_or_si128(
      tens,
      _mm_slli_epi16(
          _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10))), 8));
  return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits)),
          static_cast<std::uint64_t>(
              _mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits)))};
}
#else
// One value in a 64-bit word.
std::uint64_t EightDigits(std::uint32_t value) {
  std::uint64_t high = value / 10000;
  std::uint64_t fours = high | (value - high * 10000) << 32;
  std::uint64_t hundreds = (fours * 10486 >> 20) & 0x0000007F0000007F;
  std::uint64_t pairs = hundreds | (fours - 100 * hundreds) << 16;
  std::uint64_t tens = (pairs * 103 >> 10) & 0x000F000F000F000F;
  return tens | (pairs - 10 * tens) << 8;
}

DigitWords EightDigitsOfTwo(std::uint32_t first, std::uint32_t second) {
  return {EightDigits(first), EightDigits(second)};
}
#endif

// Leading zeros among the eight digits of a DigitWords word, 0 to 7 (the
// last digit is shown even when it is 0).
int LeadingZeros(std::uint64_t digits) {
  return __builtin_ctzll(digits | std::uint64_t{1} << 56) / 8;
}

// The bytes to take from the '0's of a DigitWords word (digits plus
// kAsciiZeros) to turn its leading zeros into blanks: 0x10 in each of them.
// The bits below the lowest set bit cover the leading zero bytes, and
// never bit 4 of the first digit, whose lowest set bit is one of bits 0-3.
std::uint64_t LeadingBlanking(std::uint64_t digits) {
  digits |= std::uint64_t{1} << 56;  // the last digit is shown even if 0
  return ((digits & (0 - digits)) - 1) & 0x1010101010101010;
}

// Stores the eight bytes of `word` at `out`, its lowest byte first.
void StoreWord(char* out, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  std::memcpy(out, &word, sizeof word);
}

constexpr std::uint64_t kAsciiZeros = 0x3030303030303030;
constexpr std::uint64_t kBlanks = 0x2020202020202020;

// The one or two digits before the last eight of a 32-bit value, 1 to 42,
// by pairs: a single digit is followed by a byte that those eight
// overwrite. A table spares a division and a branch that is mispredicted
// whenever 9 and 10 digits alternate, as they do for KeyHash values.
constexpr char kLeadingDigits[] =
    "0 1 2 3 4 5 6 7 8 9 101112131415161718192021222324252627282930313233"
    "343536373839404142";

// Stores the blanks that a field of `width` columns (at most 16) may need
// at `out`; the digits then overwrite those past its padding.
[[gnu::always_inline]] inline void PutBlanks(char* out, int width) {
  StoreWord(out, kBlanks);
  if (width > 8) StoreWord(out + 8, kBlanks);
}

// The "-" of a negative number, stored whatever the sign so that it takes
// no branch: a positive number's first digit overwrites it.
[[gnu::always_inline]] inline char* PutSign(char* out, bool negative) {
  *out = '-';
  return out + (negative ? 1 : 0);
}

// A 32-bit magnitude cut before its last eight digits.
struct SplitMagnitude {
  std::uint32_t high;  // the digits before the last eight: 0 to 42
  std::uint32_t low;   // the last eight
};

SplitMagnitude SplitAtEightDigits(std::uint32_t magnitude) {
  std::uint32_t high = magnitude / 100000000;
  return {high, magnitude - high * 100000000};
}

// Writes a magnitude below 10^8 from its `digits` (a DigitWords word), after
// "-" when `negative`, at `out` as PutNumber does: right-aligned in `width`
// columns (at most 16), never cut. Returns the end of the field. Stores up
// to 24 bytes from `out`: those past the field are scratch that the rest
// of the line overwrites or that lies beyond its length.
[[gnu::always_inline]] inline char* PutShortField(char* out,
                                                  std::uint64_t digits,
                                                  bool negative, int width) {
  if (width > 8) {
    // Wider than any such number with its sign: the field is `width`
    // columns whatever the value, its last eight the digits with their
    // leading zeros turned to blanks.
    char* last_eight = out + width - 8;
    PutBlanks(out, width);
    StoreWord(last_eight, digits + kAsciiZeros - LeadingBlanking(digits));
    if (negative) last_eight[LeadingZeros(digits) - 1] = '-';
    return out + width;
  }
  int zeros = LeadingZeros(digits);
  int size = 8 - zeros + (negative ? 1 : 0);
  PutBlanks(out, width);
  out = PutSign(out + (width > size ? width - size : 0), negative);
  StoreWord(out, (digits + kAsciiZeros) >> (8 * zeros));
  return out + 8 - zeros;
}

// The same for a magnitude of 9 or 10 digits: `high`, its first one or
// two, then the eight of `digits`.
[[gnu::always_inline]] inline char* PutLongField(char* out, std::uint32_t high,
                                                 std::uint64_t digits,
                                                 bool negative, int width) {
  int size = (high < 10 ? 9 : 10) + (negative ? 1 : 0);
  PutBlanks(out, width);
  out = PutSign(out + (width > size ? width - size : 0), negative);
  std::memcpy(out, kLeadingDigits + 2 * high, 2);
  out += high < 10 ? 1 : 2;
  StoreWord(out, digits + kAsciiZeros);
  return out + 8;
}

// Writes a magnitude split by SplitAtEightDigits, its last eight digits
// given as a DigitWords word, as PutShortField does.
[[gnu::always_inline]] inline char* PutField(char* out, std::uint32_t high,
                                             std::uint64_t digits,
                                             bool negative, int width) {
  return high == 0 ? PutShortField(out, digits, negative, width)
                   : PutLongField(out, high, digits, negative, width);
}

}  // namespace

void StepEntryNumber(EntryNumberText& number) {
  int i = number.length - 1;
  while (i >= 0 && number.digits[i] == '9') number.digits[i--] = '0';
  if (i >= 0) {
    ++number.digits[i];
  } else {
    // All nines: a 1 before as many zeros.
    number.digits[0] = '1';
    number.digits[number.length++] = '0';
  }
}

void FormatListingLine(common::OutputLine& line, const EntryNumberText& k,
                       const format::IndexRecord& record) {
  // All eight bytes of k's text: those past its length are overwritten.
  char* out = line.bytes;
  std::memcpy(out, k.digits, sizeof k.digits);
  out += k.length;
  *out++ = ',';
  // The KeyHash's magnitude taken unsigned so that the most negative value
  // works.
  std::uint32_t hash = static_cast<std::uint32_t>(record.key_hash);
  bool negative = record.key_hash < 0;
  SplitMagnitude hash_parts = SplitAtEightDigits(negative ? 0 - hash : hash);
  SplitMagnitude offset_parts = SplitAtEightDigits(record.key_offset);
  DigitWords digits = EightDigitsOfTwo(hash_parts.low, offset_parts.low);
  out = PutField(out, hash_parts.high, digits.first, negative, 8);
  *out++ = ',';
  out = PutField(out, offset_parts.high, digits.second, false, 16);
  std::memcpy(out, "\r\n", 2);
  line.length = static_cast<std::size_t>(out + 2 - line.bytes);
}

namespace {

// Writes every entry of `keys` to `index`, each with its listing line:
// through `block` when there is one, else one write(2) per record.
void WriteIndexEntries(common::Console& console, const KeyTable& keys,
                       const common::FileHandle& index, OutputBlock* block) {
  common::OutputLine line;
  EntryNumberText number;
  // A listing nobody sees is not put together: it was a seventh of a quiet
  // command line's work.
  const bool listed = common::ShowsText(console);
  for (int k = 1; k <= keys.key_count; ++k) {
    format::IndexRecord record{HashOf(keys, k), OffsetOf(keys, k)};
    std::uint8_t bytes[format::kIndexRecordSize];
    format::EncodeIndexRecord(record, bytes);
    // Without a block each record reaches the file before its listing
    // line is shown.
    if (block != nullptr) {
      WriteGathered(index, *block, bytes, sizeof bytes, kSiteWriteIndex);
    } else {
      common::WriteBlock(index, bytes, sizeof bytes, kSiteWriteIndex);
    }
    if (!listed) continue;
    StepEntryNumber(number);
    FormatListingLine(line, number, record);
    common::WriteText(console, line.view());
  }
}

}  // namespace

void WriteIndexFile(common::Console& console, const FileNames& names,
                    const KeyTable& keys) {
  common::WriteText(console, "\r\n\r\n");
  common::FileHandle index =
      common::CreateForWriting(names.index_file_name.view(), kSiteCreateIndex);
  WriteIndexEntries(console, keys, index, nullptr);
  common::WaitForEnter(console);
  common::CloseFile(index, kSiteCloseIndex);
}

void WriteIndexInto(common::Console& console, const KeyTable& keys,
                    const common::FileHandle& index, OutputBlock& block) {
  common::WriteText(console, "\r\n\r\n");
  WriteIndexEntries(console, keys, index, &block);
  FlushGathered(index, block, kSiteWriteIndex);
  common::WaitForEnter(console);
}

}  // namespace dbcomp
