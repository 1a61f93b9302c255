// ljprint: prints a text file on a PCL laser printer ("LPT1") in condensed
// type, with page headers, a left margin and dot commands.

#include "common/console.h"
#include "common/printer.h"
#include "common/run_error.h"
#include "common/short_string.h"
#include "common/text_file.h"
#include "ljprint/dialogue.h"
#include "ljprint/page_layout.h"
#include "ljprint/printer_codes.h"
#include "ljprint/text_source.h"

namespace {

constexpr Site kSitePrinterOpen{0x0020, 0x0001};
constexpr Site kSiteSourceOpen{0x0020, 0x0002};
constexpr Site kSiteSourceRead{0x0020, 0x0003};
constexpr Site kSiteSourceClose{0x0020, 0x0004};

// Everything a run works on, in fixed storage for the whole run.
struct PrintRun {
  Console console;
  PrinterStream printer;
  ShortString<255> file_name;
  PageState page;
  TextFile source;
  InputLine line;
};

}  // namespace

int main() {
  // Static: the text buffer is too big for a stack frame, and the program
  // uses no heap.
  static PrintRun run;

  // The printer is opened before anything is shown; a failure to open it
  // is reported after the screen has been cleared. The console comes
  // first: Ctrl-Break must end a printer FIFO's wait for its reader, and a
  // printer that is the console's terminal gets its own modes back last.
  OpenConsole(run.console);
  OpenPrinter(run.printer, "LPT1");
  ClearScreen(run.console);
  CheckPrinterOpen(run.printer, kSitePrinterOpen);

  WriteLine(run.console, kTitleLine);
  WriteLine(run.console, kPurposeLine);
  WriteLine(run.console, "");
  for (std::string_view help : kHelpLines) WriteLine(run.console, help);
  WriteLine(run.console, "");
  WriteLine(run.console, "");

  WriteText(run.console, kFileNamePrompt);
  ReadLine(run.console, run.file_name);

  WriteLine(run.console, "");
  WriteLine(run.console, kPrintingLine);
  WriteLine(run.console, "");

  RefuseTextThatIsPrinter(run.console, run.printer, run.file_name.view());
  EmptyPrinterFile(run.printer, kSitePrinterOpen);
  SendPrinterSetup(run.printer);
  ResetPageState(run.page);

  // An empty name prints the standard input.
  OpenText(run.console, run.source, run.file_name.view(), kSiteSourceOpen);
  while (!AtEndOfText(run.source, kSiteSourceRead)) {
    ReadTextLine(run.source, run.line, kSiteSourceRead);
    HandleLine(run.page, run.line.view(), run.printer, run.source);
  }
  EndText(run.console);
  FinishText(run.page, run.printer);
  CloseTextFile(run.source, kSiteSourceClose);

  SendPrinterRestore(run.printer);

  WriteLine(run.console, "");
  WriteLine(run.console, kFinishedLine);
  ExitProgram(0);
}
