/*
 * Runs the compiler's screen dialogue: an opening screen that ends in a prompt, then two echo
 * lines with the names of the outputs. The base name read at the prompt is left in the caller's
 * BaseName, from which the echo lines are formed, so the prompt has to come first. A refusal
 * leaves by an exception, not by a return value.
 */
#include "dbcomp/dialogue.h"

#include "common/output_line.h"
#include "common/run_error.h"

namespace dbcomp {

namespace {

// Each prompt and echo text is 22 characters, so that "filename" starts in
// column 12 on all three lines.
constexpr char kSourcePrompt[] = "  Source   filename : ";
constexpr char kDataEcho[] = "  Database filename : ";
constexpr char kIndexEcho[] = "  Index    filename : ";

// Nothing is cut here, unlike in FormFileNames: ABCDEFGHIJKL shows as ABCDEFGHIJKL.DBS.
void ShowEchoLine(common::Console& console, std::string_view label,
                  const BaseName& base_name, std::string_view extension) {
  common::OutputLine line;
  common::PutText(line, label);
  common::PutText(line, base_name.view());
  common::PutText(line, extension);
  common::PutLineEnd(line);
  common::WriteText(console, line.view());
}

}  // namespace

void ShowOpeningDialogue(common::Console& console, BaseName& base_name) {
  common::ClearScreen(console);
  common::WriteLine(console, "Veltrane V.1.0");
  common::WriteLine(console, "Keyed text database compiler");
  common::WriteLine(console, "");
  common::WriteLine(console, "");
  common::WriteLine(console, "Enter filename without dot or extension");
  common::WriteLine(console, "");
  common::WriteText(console, kSourcePrompt);
  common::ReadLine(console, base_name);
}

void ShowEchoLines(common::Console& console, const BaseName& base_name) {
  ShowEchoLine(console, kDataEcho, base_name, ".DBS");
  ShowEchoLine(console, kIndexEcho, base_name, ".IDX");
}

void RefuseLongBaseName(common::Console& console) {
  common::WriteRefusal(console,
                       "Base name longer than 8 characters: not compiled\r\n");
  // Thrown because a [[noreturn]] function must not reach its end.
  throw common::ReportedFailure(kRefusedExitCode);
}

}  // namespace dbcomp
