// Test data shared by ljprint's tests: the codes it sends the printer
// before and after every text, written out as the printer receives them.
#pragma once

#include <string>

namespace test_support {

// Reset, condensed pitch, 8 lines an inch: 16 bytes.
inline const std::string kSetup = "\x1b" "E" "\x1b(s16.66H" "\x1b&l8D";

// A form feed, then the printer's own defaults again.
inline const std::string kRestore =
    "\f\x1b&l0\x1b(8U\x1b(s0p10h12vsb3T\x1b&l1H";

}  // namespace test_support
