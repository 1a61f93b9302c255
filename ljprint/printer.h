// The printer device "LPT1": the name LPT1 in the current directory.
//
// A regular file is created, and emptied once the text is known not to be
// the printer file itself; a device, FIFO or symlink to one is used as it
// is; a terminal device is put in raw mode
// so that no byte is translated. Each printer write is one write(2).
#pragma once

#include <string_view>

#include "common/files.h"
#include "common/run_error.h"

namespace ljprint {

struct PrinterStream {
  int fd = -1;
  int open_error_number = 0;  // error number of a failed open, reported later
  int open_errno = 0;         // and the errno behind it
  const char* name = "LPT1";  // for failure reports; lives for the run
  // What the opened printer is, from one fstat: for the same-file check
  // against the text and for emptying a printer file.
  common::FileId id;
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

// Error number of a failed printer write.
int PrinterErrorNumber(int err);

// Error number of a failed opening of the printer `device_name`: the
// device's own faults (no printer attached, busy) as for a write, the
// others as for any file.
int PrinterOpenErrorNumber(int err, const char* device_name);

// Hands `bytes` to the printer: one write(2), continued while a signal or
// a slow device cuts it short.
void WritePrinter(PrinterStream& printer, std::string_view bytes, common::Site site);

}  // namespace ljprint
