// ljprint: prints a text file on a PCL laser printer ("LPT1") in condensed
// type, with page headers, a left margin and dot commands. Without
// arguments it runs the dialogue; with arguments it prints the FILE they
// give, without it.

#include "common/arguments.h"
#include "common/console.h"
#include "common/files.h"
#include "common/program_exit.h"
#include "common/run_error.h"
#include "common/short_string.h"
#include "common/signals.h"
#include "common/temporary_files.h"
#include "common/text_file.h"
#include "ljprint/command_line.h"
#include "ljprint/dialogue.h"
#include "ljprint/page_layout.h"
#include "ljprint/print_characters.h"
#include "ljprint/printer.h"
#include "ljprint/printer_codes.h"
#include "ljprint/text_source.h"

namespace ljprint {

namespace {

constexpr common::Site kSitePrinterOpen{0x0020, 0x0001};
constexpr common::Site kSiteSourceOpen{0x0020, 0x0002};
constexpr common::Site kSiteSourceRead{0x0020, 0x0003};
constexpr common::Site kSiteSourceClose{0x0020, 0x0004};

// Everything a run works on, in fixed storage for the whole run.
struct PrintRun {
  common::Console console;
  PrinterStream printer;
  PrinterBuffer printer_buffer;  // command-line runs only
  common::ShortString<255> file_name;
  PageState page;
  common::TextFile source;
  InputLine line;
  PrintCommand command;        // command-line runs only
  PrintCharacters characters;  // command-line runs only
  LineConversion conversion;   // when `characters` converts
};

// Sends the whole open text through the page layout, then the restore
// sequence.
void PrintWholeText(PrintRun& run) {
  if (run.characters.converts) {
    PrintConvertedText(run.page, run.source, run.conversion, run.line,
                       run.printer, kSiteSourceRead);
  } else {
    PrintText(run.page, run.source, run.line, run.printer, kSiteSourceRead);
  }
  EndText(run.console);
  common::CloseTextFile(run.source, kSiteSourceClose);
  SendPrinterRestore(run.printer);
  FlushPrinter(run.printer);
}

// Obeys the dot lines of the page options, as if the text began with them
// (a title converted from the locale's character set to the printer's),
// then turns the dot commands off if asked.
void ObeyPageOptions(PrintRun& run) {
  PrintCommand& command = run.command;
  for (int i = 0; i < command.page_line_count; ++i) {
    InputLine& line = command.page_lines[i];
    ConvertTypedLine(run.conversion, run.characters, line, run.line);
    HandleLine(run.page, line.view(), run.printer, run.source);
  }
  run.page.dot_commands_on = command.dot_commands_on;
}

void RunDialogue(PrintRun& run) {
  // The printer is opened before anything is shown; a failure to open it
  // is reported after the screen has been cleared. The console comes
  // first: Ctrl-Break must end a printer FIFO's wait for its reader, and a
  // printer that is the console's terminal gets its own modes back last.
  common::OpenConsole(run.console);
  OpenPrinter(run.printer, "LPT1");
  common::ClearScreen(run.console);
  CheckPrinterOpen(run.printer, kSitePrinterOpen);

  common::WriteLine(run.console, kTitleLine);
  common::WriteLine(run.console, kPurposeLine);
  common::WriteLine(run.console, "");
  for (std::string_view help : kHelpLines) common::WriteLine(run.console, help);
  common::WriteLine(run.console, "");
  common::WriteLine(run.console, "");

  common::WriteText(run.console, kFileNamePrompt);
  common::ReadLine(run.console, run.file_name);

  common::WriteLine(run.console, "");
  common::WriteLine(run.console, kPrintingLine);
  common::WriteLine(run.console, "");

  RefuseTextThatIsPrinter(run.console, run.printer, run.file_name.view());
  EmptyPrinterFile(run.printer, kSitePrinterOpen);
  SendPrinterSetup(run.printer);
  ResetPageState(run.page);

  // An empty name prints the standard input.
  OpenText(run.console, run.source, run.file_name.view(), kSiteSourceOpen);
  PrintWholeText(run);

  common::WriteLine(run.console, "");
  common::WriteLine(run.console, kFinishedLine);
}

void RunCommandLine(PrintRun& run, int argc, char** argv) {
  PrintCommand& command = run.command;
  ParsePrintCommand(argc, argv, command);
  common::InstallCommandLineSignals();
  common::OpenStreamConsole(run.console, "ljprint", false);
  if (command.file.size() > common::kSignificantNameLength) {
    common::FailCommand("ljprint", command.file,
                        "name too long: file names keep 79 characters",
                        kTextRefusedExitCode);
  }
  ChoosePrintCharacters(run.characters, command.encoding, command.symbol_set,
                        common::LocaleCharacterSet());
  if (!OpenLineConversion(run.conversion, run.characters)) {
    common::FailCommand("ljprint", "iconv",
                        "cannot convert the text's character set (glibc's "
                        "gconv modules are missing)",
                        kTextRefusedExitCode);
  }
  // The text first: the output is not created or emptied for a text that
  // cannot be read.
  OpenText(run.console, run.source, command.file, kSiteSourceOpen);
  common::UseLineEnds(run.source, command.line_ends);
  if (command.output_to_standard_output) {
    UseStandardOutputAsPrinter(run.printer);
    RefuseTextThatIsPrinter(run.console, run.printer, command.file);
  } else {
    OpenPrinter(run.printer, command.output.data());
    CheckPrinterOpen(run.printer, kSitePrinterOpen);
    RefuseTextThatIsPrinter(run.console, run.printer, command.file);
    EmptyPrinterFile(run.printer, kSitePrinterOpen);
  }
  GatherPrinterStream(run.printer, run.printer_buffer);
  SendPrinterSetup(run.printer);
  if (run.characters.symbol_set != nullptr) {
    SendSymbolSetSelection(run.printer, run.characters.symbol_set->symbol_set);
  }
  ResetPageState(run.page);
  ObeyPageOptions(run);
  PrintWholeText(run);
  if (command.quiet) return;
  WarnOfTextLosses(run.source.file.name.view(), run.page.losses);
  if (command.line_ends == common::LineEnds::kAuto) {
    common::WarnOfLoneLineFeeds("ljprint", run.source.file.name.view(),
                                run.source.first_lone_lf_line);
  }
  if (run.characters.converts) {
    WarnOfConversion("ljprint", run.source.file.name.view(), run.characters,
                     run.conversion);
  }
  if (run.characters.converts_typed) {
    WarnOfTypedConversion("ljprint", run.characters, run.conversion);
  }
}

}  // namespace

}  // namespace ljprint

int main(int argc, char** argv) {
  common::OpenStandardDescriptors();
  common::IgnoreFileSizeSignal();
  // Static: the text buffer is too big for a stack frame, and the program
  // uses no heap (a failure only, on its way out).
  static ljprint::PrintRun run;
  try {
    if (argc > 1) {
      ljprint::RunCommandLine(run, argc, argv);
    } else {
      ljprint::RunDialogue(run);
    }
  } catch (const common::Failure& failure) {
    const char* program = argc > 1 ? "ljprint" : nullptr;
    // What the command line gathered goes out first, so that the printer
    // holds what one write(2) per printer write would have left on it; a
    // failure of that write is the one reported, as it would have come
    // first. (A failed write emptied the block already.)
    try {
      ljprint::FlushPrinter(run.printer);
    } catch (const common::Failure& write_failure) {
      common::EndWithFailure(write_failure, program);
    }
    common::EndWithFailure(failure, program);
  }
  common::ExitProgram(0);
}
