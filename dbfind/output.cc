#include "dbfind/output.h"

#include <cstdint>
#include <cstring>

#include "common/positioned_file.h"

namespace dbfind {

namespace {

// Small enough that the gathered text stays on a few pages, each touched
// for the first time once per run (a page fault, some microseconds here):
// 64 KiB took 12 faults more for a thousand words than 16 KiB, and the
// writes it saved cost less.
constexpr std::size_t kFlushSize = 16 * 1024;

// Writes the gathered text; a failure reports to standard error only.
int WriteGathered(Output& out) {
  int err = 0;
  if (out.fd >= 0 && !out.text.empty()) {
    err = common::WriteAll(out.fd, out.text.data(), out.text.size());
    out.text.clear();
  }
  return err;
}

}  // namespace

std::string FindMessageLine(std::string_view subject,
                            std::string_view message) {
  std::string line = "dbfind: ";
  line.append(subject);
  line.append(": ");
  line.append(message);
  line.push_back('\n');
  return line;
}

void Emit(Output& out, std::string_view text) { out.text.append(text); }

namespace {

// Two digits at a time from a table: a lookup's output is mostly numbers
// and quoted text, a KeyHash ten digits long.
constexpr char kPairs[] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of decimal digits of `value`.
int DigitCount(std::uint32_t value) {
  static constexpr std::uint32_t kPowers[] = {
      1,      10,      100,      1000,      10000,
      100000, 1000000, 10000000, 100000000, 1000000000};
  // log10 from log2 (1233 / 4096 is log10(2) to five places), then one
  // more where the value reaches the next power; 0 has one digit, as 1.
  value |= value == 0 ? 1 : 0;
  int digits = (32 - __builtin_clz(value)) * 1233 >> 12;
  return digits + (value >= kPowers[digits] ? 1 : 0);
}

// Writes the digits of `value` at `at`, from the last one back, four at
// a time, in 32-bit steps (every number of a database fits: offsets,
// KeyHashes, counts); returns their end.
inline char* PutDigits(char* at, std::uint32_t value) {
  char* end = at + DigitCount(value);
  char* p = end;
  while (value >= 10000) {
    std::uint32_t rest = value % 10000;
    value /= 10000;
    p -= 4;
    std::memcpy(p, kPairs + 2 * (rest / 100), 2);
    std::memcpy(p + 2, kPairs + 2 * (rest % 100), 2);
  }
  if (value >= 100) {
    std::uint32_t rest = value % 100;
    value /= 100;
    p -= 2;
    std::memcpy(p, kPairs + 2 * rest, 2);
  }
  if (value >= 10) {
    std::memcpy(p - 2, kPairs + 2 * value, 2);
  } else {
    p[-1] = static_cast<char>('0' + value);
  }
  return end;
}

// PutDigits for a magnitude beyond 32 bits: groups of nine digits below
// the top ones.
[[gnu::noinline]] char* PutWideDigits(char* at, std::uint64_t magnitude) {
  char digits[20];
  char* end = digits + sizeof digits;
  char* p = end;
  while (magnitude > UINT32_MAX) {
    std::uint32_t low = static_cast<std::uint32_t>(magnitude % 1000000000);
    magnitude /= 1000000000;
    p -= 9;
    // The group's leading zeros first, then its digits.
    int n = DigitCount(low);
    std::memset(p, '0', static_cast<std::size_t>(9 - n));
    PutDigits(p + 9 - n, low);
  }
  at = PutDigits(at, static_cast<std::uint32_t>(magnitude));
  std::size_t n = static_cast<std::size_t>(end - p);
  std::memcpy(at, p, n);
  return at + n;
}

}  // namespace

char* PutLongNumber(char* at, std::int64_t value) {
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  if (value < 0) *at++ = '-';
  if (magnitude > UINT32_MAX) return PutWideDigits(at, magnitude);
  return PutDigits(at, static_cast<std::uint32_t>(magnitude));
}

void EmitNumber(Output& out, std::int64_t value) {
  // A dump writes several numbers per record: no string made for each.
  char digits[kNumberRoom];
  char* end = PutNumber(digits, value);
  out.text.append(digits, static_cast<std::size_t>(end - digits));
}

void EmitQuoted(Output& out, std::string_view bytes) {
  if (out.encoding.locale_pending && !IsAsciiText(bytes) &&
      !SettleEncoding(out.encoding)) {
    throw MissingSetFailure();
  }
  AppendQuoted(out.encoding, bytes, out.text);
}

void ReserveOutput(Output& out) {
  // A little over the flush size: a record's lines seldom take more.
  out.text.reserve(kFlushSize + 4096);
}

void FlushOutputIfLarge(Output& out) {
  if (out.text.size() >= kFlushSize) FlushOutput(out);
}

void FlushOutput(Output& out) {
  int err = WriteGathered(out);
  if (err != 0) throw FindFailure("standard output", common::ErrorText(err));
}

void Warn(Output& out, std::string_view subject, std::string_view message) {
  FlushOutput(out);  // the warning comes after what led to it
  std::string line = FindMessageLine(subject, message);
  if (out.fd < 0) {
    out.kept_warnings += line;
  } else {
    common::WriteAll(2, line.data(), line.size());
  }
  ++out.warnings;
}

common::Failure FindFailure(std::string_view subject,
                            std::string_view message) {
  return common::MessageFailure(subject, message, kExitTrouble);
}

common::Failure MissingSetFailure() {
  return FindFailure("iconv",
                     "lacks the character set of --encoding or of the locale");
}

void FlushOutputAfterFailure(Output& out) { WriteGathered(out); }

}  // namespace dbfind
