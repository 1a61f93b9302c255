// The printer device "LPT1": the name LPT1 in the current directory.
//
// A regular file is created, and emptied once the text is known not to be
// the printer file itself; a device, FIFO or symlink to one is used as it
// is; a terminal device is put in raw mode
// so that no byte is translated. Each printer write is one write(2), but
// where a command-line run gathers the stream (PrinterBuffer).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/files.h"
#include "common/line_stop.h"
#include "common/run_error.h"

namespace ljprint {

// Bytes of the stream gathered for one write(2): a million lines make
// about a million printer writes, which one write(2) each made 85 %
// kernel time. Half the second-level cache with the text's read buffer.
constexpr std::size_t kPrinterBlockSize = 131072;

// Bytes past the block: a printer write of at most this many that begins
// in the block may end there, and a line is copied a fixed window at a time
// (its margin by 32 blanks, its text by kLineWindow bytes). Once the block
// is written, what lies past it begins the next one.
constexpr std::size_t kPrinterBlockSlack = 1024;

// The stream of a command-line run into a regular file or a pipe, written
// when the block is full (whole blocks: what goes past one begins the
// next), before a read of the text that may wait, before a failure is
// reported and at the end. A printer device keeps one write(2) per printer
// write, so that its fault stops the job at the line it happened on.
struct PrinterBuffer {
  std::size_t used = 0;      // below kPrinterBlockSize between printer writes
  common::Site last_site{};  // of the last write gathered: its failure's site
  char bytes[kPrinterBlockSize + kPrinterBlockSlack];
};

struct PrinterStream {
  int fd = -1;
  int open_error_number = 0;  // error number of a failed open, reported later
  int open_errno = 0;         // and the errno behind it
  const char* name = "LPT1";  // for failure reports; lives for the run
  // What the opened printer is, from one fstat: for the same-file check
  // against the text, for emptying a printer file and for gathering the
  // stream only where it is no device.
  common::FileId id;
  PrinterBuffer* buffer = nullptr;  // null: one write(2) per printer write
};

// Opens the printer; a failure is kept in `open_error_number`, not
// reported.
void OpenPrinter(PrinterStream& printer, const char* device_name);

// Uses the standard output as the printer, as it is.
void UseStandardOutputAsPrinter(PrinterStream& printer);

// Empties the printer when it is a regular file (printing to a file).
void EmptyPrinterFile(PrinterStream& printer, common::Site site);

// Reports a failed open kept by OpenPrinter.
void CheckPrinterOpen(const PrinterStream& printer, common::Site site);

// Gathers the stream in `buffer` from now on, unless the printer is a
// character device (a printer port, a terminal).
void GatherPrinterStream(PrinterStream& printer, PrinterBuffer& buffer);

// Writes the gathered stream, if any, in one write(2) (continued while a
// signal or a slow reader cuts it short). A failure is the printer's error
// number, at the site of the last printer write gathered.
void FlushPrinter(PrinterStream& printer);

// Error number of a failed printer write.
int PrinterErrorNumber(int err);

// Error number of a failed opening of the printer `device_name`: the
// device's own faults (no printer attached, busy) as for a write, the
// others as for any file.
int PrinterOpenErrorNumber(int err, const char* device_name);

// Hands `bytes` to the printer: one write(2), continued while a signal or
// a slow device cuts it short; or adds them to the gathered stream.
void WritePrinter(PrinterStream& printer, std::string_view bytes,
                  common::Site site);

// Hands `margin`, `line` and CR LF to the printer as one printer write,
// copied straight into the gathered stream where it fits.
void WritePrinterLine(PrinterStream& printer, std::string_view margin,
                      std::string_view line, common::Site site);

// Blanks of a margin, as many as the widest holds.
inline constexpr std::array<char, 256> kMarginBlanks = [] {
  std::array<char, 256> blanks{};
  blanks.fill(' ');
  return blanks;
}();

// Copies 32 bytes: moves that the compiler makes of it, not a call.
[[gnu::always_inline]] inline void Copy32(char* to, const char* from) {
  std::memcpy(to, from, 32);
}

#if LINE_STOP_AVX2
// The same in one AVX2 move: for loops compiled for AVX2, where the
// compiler still copies by 16 bytes.
[[gnu::target("avx2")]] inline void Copy32Avx2(char* to, const char* from) {
  _mm256_storeu_si256(
      reinterpret_cast<__m256i*>(to),
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
}
#endif

// Puts a body line into the gathered stream at `at`, which has room for
// kPrinterBlockSlack bytes: `margin_blanks` blanks, the `length` (at most
// kLineWindow) characters at `line`, of which kLineWindow bytes are
// readable, and CR LF. Returns where the next printer write goes. The
// copies are of fixed sizes (32 blanks at a time, the whole window of the
// line, by `Copy`), so that the usual line makes no branch on its length.
template <void (*Copy)(char*, const char*) = Copy32>
[[gnu::always_inline]] inline char* PutWindowedLine(char* at,
                                                    std::uint8_t margin_blanks,
                                                    const char* line,
                                                    std::size_t length) {
  static_assert(kMarginBlanks.size() + common::kLineWindow + 2 <=
                kPrinterBlockSlack);
  // The usual margin in one piece; a loop of wider ones would become a
  // call to memset.
  Copy(at, kMarginBlanks.data());
  for (std::size_t i = 32; i < margin_blanks; i += 32) {
    Copy(at + i, kMarginBlanks.data());
  }
  at += margin_blanks;
  static_assert(common::kLineWindow == 128);
  for (std::size_t i = 0; i < common::kLineWindow; i += 32) {
    Copy(at + i, line + i);
  }
  std::memcpy(at + length, "\r\n", 2);
  return at + length + 2;
}

// Writes the gathered block when it holds kPrinterBlockSize bytes or more
// (those past it begin the next one), as a printer write at `site` that
// ends in it: after printer writes put straight into the stream.
void WriteBlockWhenFull(PrinterStream& printer, common::Site site);

}  // namespace ljprint
