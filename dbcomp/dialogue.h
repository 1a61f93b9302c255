// The opening dialogue of the compiler and its refusal of long base names.
#pragma once

#include "common/console.h"
#include "dbcomp/file_names.h"

namespace dbcomp {

// Clears the screen, shows the title, the notice and the prompt, and reads
// the base name (the first 12 characters of the typed line).
void ShowOpeningDialogue(common::Console& console, BaseName& base_name);

// Shows the names of the data and index files as the typed base name with
// its whole extension.
void ShowEchoLines(common::Console& console, const BaseName& base_name);

// Ends the run with exit code 1 and a one-line message, before any file is
// opened: a base name of more than 8 characters would give names that lose
// their extension or coincide, so that the source could be overwritten.
[[noreturn]] void RefuseLongBaseName(common::Console& console);

// Exit code of a compilation refused by the compiler itself.
constexpr int kRefusedExitCode = 1;

}  // namespace dbcomp
