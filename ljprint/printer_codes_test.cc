/*
 * Captures what the setup, restore and symbol set functions send and compares it as a list of
 * strings, so that the boundaries between writes are checked as well as the bytes.
 */
#include "ljprint/printer_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/printer_capture.h"

namespace ljprint {

namespace {

TEST(PrinterCodesTest, SetupIsThreeWritesAndRestoreOne) {
  test_support::PrinterCapture capture;
  test_support::StartCapture(capture);
  SendPrinterSetup(capture.printer);
  SendPrinterRestore(capture.printer);
  std::vector<std::string> writes = test_support::FinishCapture(capture);

  // Adjacent literals with no comma between them form one element: the last five pieces are the
  // single restore write, 1 + 4 + 4 + 15 + 5 = 29 bytes.
  const std::vector<std::string> want = {
      "\x1b\x45",
      "\x1b\x28\x73\x31\x36\x2e\x36\x36\x48",
      "\x1b\x26\x6c\x38\x44",
      "\x0c"
      "\x1b\x26\x6c\x30"
      "\x1b\x28\x38\x55"
      "\x1b\x28\x73\x30\x70\x31\x30\x68\x31\x32\x76\x73\x62\x33\x54"
      "\x1b\x26\x6c\x31\x48",
  };
  EXPECT_EQ(writes, want);
  // Stops the test here on a wrong count, before the indexing below could run past the end.
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[0].size() + writes[1].size() + writes[2].size(), 16u);
  EXPECT_EQ(writes[3].size(), 29u);
}

TEST(PrinterCodesTest, SymbolSetSelectionIsOneWrite) {
  test_support::PrinterCapture capture;
  test_support::StartCapture(capture);
  // IDs of two and three characters must give writes of four and five bytes, with no padding.
  SendSymbolSetSelection(capture.printer, "10U");
  SendSymbolSetSelection(capture.printer, "0N");
  SendSymbolSetSelection(capture.printer, "19U");
  std::vector<std::string> writes = test_support::FinishCapture(capture);
  EXPECT_EQ(writes,
            (std::vector<std::string>{"\x1b(10U", "\x1b(0N", "\x1b(19U"}));
}

}  // namespace

}  // namespace ljprint
