#include "ljprint/text_source.h"

#include <unistd.h>

#include "common/files.h"
#include "common/output_line.h"
#include "common/run_error.h"

namespace {

constexpr std::string_view kStandardInputName = "the standard input";

}  // namespace

void RefuseTextThatIsPrinter(Console& console, const PrinterStream& printer,
                             std::string_view name) {
  FileId text_id = name.empty() ? IdOfDescriptor(STDIN_FILENO) : IdOfName(name);
  if (!SameFile(text_id, printer.id)) return;
  OutputLine line;
  PutText(line, printer.name);
  PutText(line, " is the same file as ");
  PutText(line, name.empty() ? kStandardInputName : name);
  PutText(line, ": not printed");
  PutLineEnd(line);
  WriteRefusal(console, line.view());
  ExitProgram(kTextRefusedExitCode);
}

void OpenText(Console& console, TextFile& text, std::string_view name,
              Site site) {
  if (!name.empty()) {
    OpenTextFile(text, name, site);
    return;
  }
  OpenStandardInputText(text);
  if (!IsTerminal(STDIN_FILENO)) return;
  // A terminal in line mode ends each line with LF (Enter is mapped to it).
  text.lf_ends_line = true;
  if (!IsConsoleTerminal(console, STDIN_FILENO)) return;
  UseTerminalLineMode(console);
  int typed = OpenTerminalForText();
  if (typed >= 0) text.file.fd = typed;
}

void EndText(Console& console) {
  if (console.is_terminal) UseProgramModes(console);
}

bool PrintNextLine(PageState& page, TextFile& text, InputLine& line,
                   PrinterStream& printer, Site read_site) {
  if (AtEndOfText(text, read_site)) return false;
  ReadTextLine(text, line, read_site);
  HandleLine(page, line.view(), printer, text);
  return true;
}

void PrintText(PageState& page, TextFile& text, InputLine& line,
               PrinterStream& printer, Site read_site) {
  while (PrintNextLine(page, text, line, printer, read_site)) {
  }
  FinishText(page, printer);
}
