#include "ljprint/text_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/caught_failure.h"
#include "tests/support/temp_files.h"

namespace ljprint {

namespace {

constexpr common::Site kTestSite{0x7777, 0x0003};

// A printer on the file `path`, opened as LPT1 is.
PrinterStream PrinterOn(const std::string& path) {
  PrinterStream printer;
  OpenPrinter(printer, path.c_str());
  EXPECT_GE(printer.fd, 0);
  return printer;
}

// The text is the printer file itself, through its own name or a link:
// refused with exit code 1; any other text passes and leaves the printer
// file as it was until it is emptied.
TEST(TextSourceTest, TextThatIsThePrinterIsRefused) {
  std::string dir = test_support::MakeTempDir();
  test_support::WriteFileBytes(dir + "/T.TXT", "text\r\n");
  test_support::WriteFileBytes(dir + "/OTHER", "other\r\n");
  ASSERT_EQ(symlink("T.TXT", (dir + "/LINK").c_str()), 0);
  // The printer keeps its name as a pointer: the name lives for the test.
  const std::string printer_name = dir + "/T.TXT";
  PrinterStream printer = PrinterOn(printer_name);
  common::Console console;
  common::AttachConsole(console, -1, STDOUT_FILENO);
  for (std::string name : {dir + "/T.TXT", dir + "/LINK"}) {
    common::Failure failure = test_support::FailureOf(
        [&] { RefuseTextThatIsPrinter(console, printer, name); });
    EXPECT_EQ(failure.number, kTextRefusedExitCode) << name;
    EXPECT_TRUE(failure.reported) << name;
  }
  RefuseTextThatIsPrinter(console, printer, dir + "/OTHER");
  RefuseTextThatIsPrinter(console, printer, dir + "/MISSING");
  EXPECT_EQ(test_support::ReadFileBytes(dir + "/T.TXT"), "text\r\n");
  EmptyPrinterFile(printer, kTestSite);
  EXPECT_EQ(test_support::ReadFileBytes(dir + "/T.TXT"), "");
  close(printer.fd);
}

}  // namespace

}  // namespace ljprint
