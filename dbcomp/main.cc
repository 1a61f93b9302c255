// dbcomp: compiles the keyed text database NAME.DBL into the data file
// NAME.DBS and the index file NAME.IDX.

#include "common/console.h"
#include "common/files.h"
#include "common/run_error.h"
#include "dbcomp/compile_pass.h"
#include "dbcomp/dialogue.h"
#include "dbcomp/file_names.h"
#include "dbcomp/index_file.h"
#include "dbcomp/key_sort.h"
#include "dbcomp/work_areas.h"

namespace {

constexpr Site kSiteOpenSource{0x0010, 0x0001};
constexpr Site kSiteCloseSource{0x0010, 0x0002};

// Everything one run works on, for the whole run.
struct CompilerRun {
  Console console;
  BaseName base_name;
  FileNames names;
  FileHandle source_file;  // the first opening, which proves it readable
  KeyTable keys;
  RecordBuffer record_buffer;
  CompileState compile;
};

}  // namespace

int main() {
  // Static storage: the compile state holds the source's 32 KB read buffer.
  static CompilerRun run;
  OpenConsole(run.console);
  ShowOpeningDialogue(run.console, run.base_name);
  ShowEchoLines(run.console, run.base_name);
  if (!BaseNameFits(run.base_name.view())) RefuseLongBaseName(run.console);
  WriteLine(run.console, "");
  FormFileNames(run.base_name.view(), run.names);
  WriteLine(run.console, "");

  run.source_file =
      OpenForReading(run.names.source_file_name.view(), kSiteOpenSource);
  AllocateWorkAreas(run.keys, run.record_buffer);

  CompilePass(run.console, run.names, run.keys, run.record_buffer,
              run.compile);
  CloseFile(run.source_file, kSiteCloseSource);
  SortKeyTable(run.console, run.keys);
  WriteIndexFile(run.console, run.names, run.keys);

  ReleaseWorkAreas(run.keys, run.record_buffer);
  ExitProgram(0);
}
