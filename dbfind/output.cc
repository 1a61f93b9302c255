#include "dbfind/output.h"

#include "common/positioned_file.h"

namespace dbfind {

namespace {

constexpr std::size_t kFlushSize = 64 * 1024;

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

void EmitNumber(Output& out, std::int64_t value) {
  // A dump writes several numbers per record: no string made for each.
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  out.text.append(p, static_cast<std::size_t>(end - p));
}

void EmitQuoted(Output& out, std::string_view bytes) {
  AppendQuoted(out.encoding, bytes, out.text);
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

void FlushOutputAfterFailure(Output& out) { WriteGathered(out); }

}  // namespace dbfind
