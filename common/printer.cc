/*
 * Sends bytes to a printer device, a file or standard output and turns errno values into the
 * program's error numbers. A failed open is only recorded in the stream; CheckPrinterOpen passes
 * it to FileError later, with the caller's site. That check belongs before WritePrinter, which
 * uses the descriptor as it is.
 */
#include "common/printer.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "common/files.h"

void OpenPrinter(PrinterStream& printer, const char* device_name) {
  // O_TRUNC empties a regular file and is ignored by devices and FIFOs.
  int fd = open(device_name, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY |
                                 O_CLOEXEC, 0666);
  printer.name = device_name;
  if (fd < 0) {
    printer.open_error_number = PrinterOpenErrorNumber(errno, device_name);
    printer.open_errno = errno;
    return;
  }
  // A terminal's output processing could change the bytes, such as LF into CR LF; raw mode passes
  // them on as they are.
  if (isatty(fd)) {
    termios modes;
    if (tcgetattr(fd, &modes) == 0) {
      cfmakeraw(&modes);
      tcsetattr(fd, TCSANOW, &modes);
    }
  }
  printer.fd = fd;
  printer.open_error_number = 0;
}

void UseStandardOutputAsPrinter(PrinterStream& printer) {
  printer.fd = STDOUT_FILENO;
  printer.open_error_number = 0;
  printer.name = "standard output";
}

void CheckPrinterOpen(const PrinterStream& printer, Site site) {
  if (printer.fd < 0) {
    FileError(printer.open_error_number, site, printer.name,
              printer.open_errno);
  }
}

int PrinterErrorNumber(int err) {
  switch (err) {
    case ENOSPC:
      return kOutOfPaper;  // the Linux printer driver's "out of paper"
    case EIO:
      return kWriteFault;
    case ENXIO:
    case ENODEV:
    case EBUSY:
      return kDriveNotReady;
    default:
      return ErrorNumberForErrno(err, kWriting);
  }
}

void WritePrinter(PrinterStream& printer, std::string_view bytes, Site site) {
  ssize_t n;
  // EINTR means that no byte was taken, so repeating the whole write prints nothing twice.
  do {
    n = write(printer.fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) FileError(PrinterErrorNumber(errno), site, printer.name, errno);
  // A partial write is not continued: 60 bytes taken of 100 give kWriteFault, with 0 because no
  // errno belongs to it.
  if (static_cast<std::size_t>(n) != bytes.size()) {
    FileError(kWriteFault, site, printer.name, 0);
  }
}

int PrinterOpenErrorNumber(int err, const char* device_name) {
  switch (err) {
    case EIO:
    case ENXIO:
    case ENODEV:
    case EBUSY:
      return PrinterErrorNumber(err);
    default:
      return ErrorNumberForOpen(err, device_name);
  }
}
