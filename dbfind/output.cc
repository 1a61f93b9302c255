#include "dbfind/output.h"

#include <cstdint>
#include <cstring>

#include "common/decimal_digits.h"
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

char* PutLongNumber(char* at, std::int64_t value) {
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  if (value < 0) *at++ = '-';
  char* end = at + common::DecimalDigitCount(magnitude);
  common::WriteDecimalDigits(end, magnitude);
  return end;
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
