// The PCL control sequences that frame a print run.
#pragma once

#include <string_view>

#include "ljprint/printer.h"

namespace ljprint {

// Printer reset; primary pitch 16.66 characters per inch; 8 lines per inch.
constexpr std::string_view kPrinterReset =
    "\x1b"
    "E";
constexpr std::string_view kCondensedPitch = "\x1b(s16.66H";
constexpr std::string_view kEightLinesPerInch = "\x1b&l8D";

// Form feed; ESC "&l0" (no terminating letter: the next ESC ends it);
// Roman-8; fixed 10 pitch, 12 point, upright, medium, Courier; main tray.
constexpr std::string_view kPrinterRestore =
    "\f"
    "\x1b&l0"
    "\x1b(8U"
    "\x1b(s0p10h12vsb3T"
    "\x1b&l1H";

// Switches the printer to condensed type: three writes of 2, 9 and 5 bytes.
void SendPrinterSetup(PrinterStream& printer);

// Selects the primary symbol set of PCL ID `id` ("10U"): ESC "(" and the
// ID, one write.
void SendSymbolSetSelection(PrinterStream& printer, std::string_view id);

// Ends the page in progress and puts the printer back into its ordinary
// type: one write of 29 bytes.
void SendPrinterRestore(PrinterStream& printer);

}  // namespace ljprint
