/*
 * Chooses the text's source, refuses one that is the printer file, and feeds its lines to the page
 * layout. PrintText alternates between lines already buffered and a single line that may need a
 * read, and gathered output is flushed ahead of such a read. OpenText may change the console's
 * terminal mode, which EndText sets back after reading.
 */
#include "ljprint/text_source.h"

#include <unistd.h>

#include "common/files.h"
#include "common/output_line.h"
#include "common/run_error.h"
#include "ljprint/plain_lines.h"

namespace ljprint {

namespace {

constexpr std::string_view kStandardInputName = "the standard input";

}  // namespace

void RefuseTextThatIsPrinter(common::Console& console,
                             const PrinterStream& printer,
                             std::string_view name) {
  // Compares file identities, not names, so a link to the printer file is caught too; standard
  // input has only its descriptor to go by.
  common::FileId text_id = name.empty() ? common::IdOfDescriptor(STDIN_FILENO)
                                        : common::IdOfName(name);
  if (!common::SameFile(text_id, printer.id)) return;
  common::OutputLine line;
  common::PutText(line, printer.name);
  common::PutText(line, " is the same file as ");
  common::PutText(line, name.empty() ? kStandardInputName : name);
  common::PutText(line, ": not printed");
  common::PutLineEnd(line);
  common::WriteRefusal(console, line.view());
  // The message is already written, so the failure is thrown as a reported one.
  throw common::ReportedFailure(kTextRefusedExitCode);
}

void OpenText(common::Console& console, common::TextFile& text,
              std::string_view name, common::Site site) {
  if (!name.empty()) {
    common::OpenTextFile(text, name, site);
    return;
  }
  common::OpenStandardInputText(text);
  if (!common::IsTerminal(STDIN_FILENO)) return;
  // A terminal in line mode ends each line with LF (Enter is mapped to it).
  text.lf_ends_line = true;
  // A terminal other than the console's keeps LF line ends but has its modes left alone.
  if (!common::IsConsoleTerminal(console, STDIN_FILENO)) return;
  common::UseTerminalLineMode(console);
  int typed = common::OpenTerminalForText();
  // If the terminal cannot be opened, the text stays on the descriptor set up above.
  if (typed >= 0) text.file.fd = typed;
}

void EndText(common::Console& console) {
  if (console.is_terminal) common::UseProgramModes(console);
}

void FlushBeforeRead(PrinterStream& printer, common::TextFile& text) {
  if (printer.buffer != nullptr && !text.file.regular &&
      !common::NextLineInBuffer(text)) {
    FlushPrinter(printer);
  }
}

std::optional<std::string_view> PrintNextLine(PageState& page,
                                              common::TextFile& text,
                                              InputLine& spare,
                                              PrinterStream& printer,
                                              common::Site read_site) {
  // Must precede the end-of-text test, which may itself have to read.
  FlushBeforeRead(printer, text);
  if (common::AtEndOfText(text, read_site)) return std::nullopt;
  std::string_view line = common::ReadTextLineView(text, spare, read_site);
  HandleLine(page, line, printer, text);
  return line;
}

void PrintText(PageState& page, common::TextFile& text, InputLine& spare,
               PrinterStream& printer, common::Site read_site) {
  // An empty line still returns a value, so only the end of the text stops the loop.
  do {
    PrintLinesInBuffer(page, text, printer);
  } while (PrintNextLine(page, text, spare, printer, read_site));
  FinishText(page, printer);
}

}  // namespace ljprint
