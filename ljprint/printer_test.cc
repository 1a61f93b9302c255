#include "ljprint/printer.h"

#include <gtest/gtest.h>
#include <cerrno>

namespace ljprint {

namespace {

TEST(PrinterTest, PrinterErrorsAreDeviceErrors) {
  EXPECT_EQ(PrinterErrorNumber(ENOSPC), 159);
  EXPECT_EQ(PrinterErrorNumber(EIO), 160);
  EXPECT_EQ(PrinterErrorNumber(ENXIO), 152);
  EXPECT_EQ(PrinterErrorNumber(ENODEV), 152);
  EXPECT_EQ(PrinterErrorNumber(EBUSY), 152);
  EXPECT_EQ(PrinterErrorNumber(EACCES), 5);
  // Opening a printer device with nothing attached is "not ready" too;
  // other failures of the opening are those of any file.
  EXPECT_EQ(PrinterOpenErrorNumber(ENXIO, "LPT1"), 152);
  EXPECT_EQ(PrinterOpenErrorNumber(ENODEV, "LPT1"), 152);
  EXPECT_EQ(PrinterOpenErrorNumber(EBUSY, "LPT1"), 152);
  EXPECT_EQ(PrinterOpenErrorNumber(EIO, "LPT1"), 160);
  EXPECT_EQ(PrinterOpenErrorNumber(EISDIR, "LPT1"), 5);
  EXPECT_EQ(PrinterOpenErrorNumber(ENOENT, "LPT1"), 2);
}

}  // namespace

}  // namespace ljprint
