#include "dbcomp/dialogue.h"

#include "common/output_line.h"
#include "common/run_error.h"

namespace {

// Each prompt and echo text is 22 characters, so that "filename" starts in
// column 12 on all three lines.
constexpr char kSourcePrompt[] = "  Source   filename : ";
constexpr char kDataEcho[] = "  Database filename : ";
constexpr char kIndexEcho[] = "  Index    filename : ";

void ShowEchoLine(Console& console, std::string_view label,
                  const BaseName& base_name, std::string_view extension) {
  OutputLine line;
  PutText(line, label);
  PutText(line, base_name.view());
  PutText(line, extension);
  PutLineEnd(line);
  WriteText(console, line.view());
}

}  // namespace

void ShowOpeningDialogue(Console& console, BaseName& base_name) {
  ClearScreen(console);
  WriteLine(console, "Veltrane V.1.0");
  WriteLine(console, "Keyed text database compiler");
  WriteLine(console, "");
  WriteLine(console, "");
  WriteLine(console, "Enter filename without dot or extension");
  WriteLine(console, "");
  WriteText(console, kSourcePrompt);
  ReadLine(console, base_name);
}

void ShowEchoLines(Console& console, const BaseName& base_name) {
  ShowEchoLine(console, kDataEcho, base_name, ".DBS");
  ShowEchoLine(console, kIndexEcho, base_name, ".IDX");
}

void RefuseLongBaseName(Console& console) {
  WriteRefusal(console, "Base name longer than 8 characters: not compiled\r\n");
  ExitProgram(kRefusedExitCode);
}
