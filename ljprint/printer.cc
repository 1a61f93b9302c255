#include "ljprint/printer.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/console.h"
#include "common/files.h"
#include "common/output_line.h"
#include "common/terminal_modes.h"

namespace ljprint {

namespace {

// Error number of a printer write that stored nothing (`n` 0, or -1 with
// errno) after `done` bytes of the same write were taken. A device that
// stopped taking bytes in the middle of a write has a write fault, also
// when it reports a full disk.
int PrinterWriteFailure(ssize_t n, std::size_t done) {
  if (n == 0) return common::kWriteFault;
  int number = PrinterErrorNumber(errno);
  return done > 0 && number == common::kShortWrite ? common::kWriteFault
                                                   : number;
}

}  // namespace

void OpenPrinter(PrinterStream& printer, const char* device_name) {
  // A FIFO waits here for its reader; Ctrl-Break ends that wait.
  int fd = common::OpenWaiting(device_name,
                               O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC);
  printer.name = device_name;
  if (fd < 0) {
    printer.open_error_number = PrinterOpenErrorNumber(errno, device_name);
    printer.open_errno = errno;
    return;
  }
  if (isatty(fd)) common::MakeDeviceRaw(fd);
  printer.fd = fd;
  printer.open_error_number = 0;
  printer.id = common::IdOfDescriptor(fd);
}

void UseStandardOutputAsPrinter(PrinterStream& printer) {
  printer.fd = STDOUT_FILENO;
  printer.open_error_number = 0;
  printer.name = "standard output";
  printer.id = common::IdOfDescriptor(STDOUT_FILENO);
}

void EmptyPrinterFile(PrinterStream& printer, common::Site site) {
  if (!printer.id.regular) return;
  if (ftruncate(printer.fd, 0) != 0) {
    throw common::FileFailure(PrinterErrorNumber(errno), site, printer.name,
                              errno);
  }
}

void CheckPrinterOpen(const PrinterStream& printer, common::Site site) {
  if (printer.fd < 0) {
    throw common::FileFailure(printer.open_error_number, site, printer.name,
                              printer.open_errno);
  }
}

int PrinterErrorNumber(int err) {
  switch (err) {
    case ENOSPC:
      return common::kOutOfPaper;  // the Linux printer driver's "out of paper"
    case EIO:
      return common::kWriteFault;
    case ENXIO:
    case ENODEV:
    case EBUSY:
      return common::kDriveNotReady;
    default:
      return common::ErrorNumberForErrno(err, common::kWriting);
  }
}

namespace {

// The rest of a printer write that the first write(2) did not finish
// (`first` is its result): continued while a signal or a slow device cuts
// it short. Kept out of line so that the usual write saves no registers
// for it.
[[gnu::noinline]] void FinishPrinterWrite(PrinterStream& printer,
                                          std::string_view bytes, ssize_t first,
                                          common::Site site) {
  std::size_t done = 0;
  for (ssize_t n = first;;
       n = write(printer.fd, bytes.data() + done, bytes.size() - done)) {
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      throw common::FileFailure(PrinterWriteFailure(n, done), site,
                                printer.name, n < 0 ? errno : 0);
    }
    done += static_cast<std::size_t>(n);
    if (done == bytes.size()) return;
  }
}

}  // namespace

namespace {

// One write(2) of `bytes`, finished out of line when cut short.
void WriteDirectly(PrinterStream& printer, std::string_view bytes,
                   common::Site site) {
  ssize_t n = write(printer.fd, bytes.data(), bytes.size());
  if (n != static_cast<ssize_t>(bytes.size())) {
    FinishPrinterWrite(printer, bytes, n, site);
  }
}

// Writes the full block, whole: into a file, whole blocks fall on the
// page cache's own boundaries (a stream written in pieces of other sizes
// cost ext4 a third more system time). What was gathered past the block
// begins the next one.
[[gnu::noinline]] void WriteFullBlock(PrinterStream& printer) {
  PrinterBuffer& buffer = *printer.buffer;
  std::size_t rest = buffer.used - kPrinterBlockSize;
  // Emptied first: a failure ends the run, and its bytes are not retried.
  buffer.used = 0;
  WriteDirectly(printer, {buffer.bytes, kPrinterBlockSize}, buffer.last_site);
  std::memcpy(buffer.bytes, buffer.bytes + kPrinterBlockSize, rest);
  buffer.used = rest;
}

// Notes `size` more bytes gathered for the printer write at `site`, and
// writes the block once it is full.
void Gathered(PrinterBuffer& buffer, PrinterStream& printer, std::size_t size,
              common::Site site) {
  buffer.used += size;
  buffer.last_site = site;
  if (buffer.used >= kPrinterBlockSize) WriteFullBlock(printer);
}

// A printer write too big for the slack past the block: gathered a piece
// at a time, each filling the block at most.
[[gnu::noinline]] void GatherLargeWrite(PrinterStream& printer,
                                        std::string_view bytes,
                                        common::Site site) {
  PrinterBuffer& buffer = *printer.buffer;
  while (!bytes.empty()) {
    std::size_t take = std::min(bytes.size(), kPrinterBlockSize - buffer.used);
    std::memcpy(buffer.bytes + buffer.used, bytes.data(), take);
    bytes.remove_prefix(take);
    Gathered(buffer, printer, take, site);
  }
}

}  // namespace

void GatherPrinterStream(PrinterStream& printer, PrinterBuffer& buffer) {
  // The kind is that of the opening's fstat: a device is written a printer
  // write at a time.
  if (printer.id.character_device) return;
  buffer.used = 0;
  printer.buffer = &buffer;
}

void FlushPrinter(PrinterStream& printer) {
  PrinterBuffer* buffer = printer.buffer;
  if (buffer == nullptr || buffer->used == 0) return;
  std::string_view bytes(buffer->bytes, buffer->used);
  // Emptied first: a failure ends the run, and its bytes are not retried.
  buffer->used = 0;
  WriteDirectly(printer, bytes, buffer->last_site);
}

void WritePrinter(PrinterStream& printer, std::string_view bytes,
                  common::Site site) {
  if (bytes.empty()) return;
  PrinterBuffer* buffer = printer.buffer;
  if (buffer == nullptr) {
    WriteDirectly(printer, bytes, site);  // one write(2)
    return;
  }
  if (bytes.size() > kPrinterBlockSlack) {
    GatherLargeWrite(printer, bytes, site);
    return;
  }
  std::memcpy(buffer->bytes + buffer->used, bytes.data(), bytes.size());
  Gathered(*buffer, printer, bytes.size(), site);
}

namespace {

// WritePrinterLine where the line does not go straight into the block: it
// is put together first. Out of line, so that the usual line saves no
// registers for it.
[[gnu::noinline]] void AssembleAndWriteLine(PrinterStream& printer,
                                            std::string_view margin,
                                            std::string_view line,
                                            common::Site site) {
  common::OutputLine out;
  common::PutText(out, margin);
  common::PutText(out, line);
  common::PutLineEnd(out);
  WritePrinter(printer, out.view(), site);
}

}  // namespace

void WritePrinterLine(PrinterStream& printer, std::string_view margin,
                      std::string_view line, common::Site site) {
  PrinterBuffer* buffer = printer.buffer;
  std::size_t size = margin.size() + line.size() + 2;
  if (buffer == nullptr || size > kPrinterBlockSlack) {
    AssembleAndWriteLine(printer, margin, line, site);
    return;
  }
  char* at = buffer->bytes + buffer->used;
  std::memcpy(at, margin.data(), margin.size());
  std::memcpy(at + margin.size(), line.data(), line.size());
  at[size - 2] = '\r';
  at[size - 1] = '\n';
  Gathered(*buffer, printer, size, site);
}

void WriteBlockWhenFull(PrinterStream& printer, common::Site site) {
  printer.buffer->last_site = site;
  if (printer.buffer->used >= kPrinterBlockSize) WriteFullBlock(printer);
}

int PrinterOpenErrorNumber(int err, const char* device_name) {
  switch (err) {
    case EIO:
    case ENXIO:
    case ENODEV:
    case EBUSY:
      return PrinterErrorNumber(err);
    default:
      return common::ErrorNumberForOpen(err, device_name);
  }
}

}  // namespace ljprint
