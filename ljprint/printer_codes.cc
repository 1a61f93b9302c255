/*
 * Sends fixed PCL sequences, and one built from a symbol set ID, to the printer, passing each
 * write its own site.
 */
#include "ljprint/printer_codes.h"

namespace ljprint {

namespace {

constexpr common::Site kSiteReset{0x0022, 0x0001};
constexpr common::Site kSitePitch{0x0022, 0x0002};
constexpr common::Site kSiteLineSpacing{0x0022, 0x0003};
constexpr common::Site kSiteRestore{0x0022, 0x0004};
constexpr common::Site kSiteSymbolSet{0x0022, 0x0005};

// `E` is a hex digit and would join `\x1b` in one literal, so the sizes pin the bytes sent.
static_assert(kPrinterReset.size() == 2);
static_assert(kCondensedPitch.size() == 9);
static_assert(kEightLinesPerInch.size() == 5);
static_assert(kPrinterRestore.size() == 29);

}  // namespace

void SendPrinterSetup(PrinterStream& printer) {
  WritePrinter(printer, kPrinterReset, kSiteReset);
  WritePrinter(printer, kCondensedPitch, kSitePitch);
  WritePrinter(printer, kEightLinesPerInch, kSiteLineSpacing);
}

void SendSymbolSetSelection(PrinterStream& printer, std::string_view id) {
  char selection[8] = {'\x1b', '('};
  // At most six characters of `id` fit after the prefix; "10U" gives a length of 5.
  std::size_t length = 2 + id.copy(selection + 2, sizeof selection - 2);
  WritePrinter(printer, {selection, length}, kSiteSymbolSet);
}

void SendPrinterRestore(PrinterStream& printer) {
  WritePrinter(printer, kPrinterRestore, kSiteRestore);
}

}  // namespace ljprint
