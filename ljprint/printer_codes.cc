#include "ljprint/printer_codes.h"

namespace ljprint {

namespace {

constexpr common::Site kSiteReset{0x0022, 0x0001};
constexpr common::Site kSitePitch{0x0022, 0x0002};
constexpr common::Site kSiteLineSpacing{0x0022, 0x0003};
constexpr common::Site kSiteRestore{0x0022, 0x0004};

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

void SendPrinterRestore(PrinterStream& printer) {
  WritePrinter(printer, kPrinterRestore, kSiteRestore);
}

}  // namespace ljprint
