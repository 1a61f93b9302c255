// dbcomp: compiles the keyed text database NAME.DBL into the data file
// NAME.DBS and the index file NAME.IDX. Without arguments it runs the
// dialogue; with arguments it compiles the NAME they give, without it.

#include "common/arguments.h"
#include "common/console.h"
#include "common/files.h"
#include "common/output_line.h"
#include "common/program_exit.h"
#include "common/run_error.h"
#include "common/signals.h"
#include "common/temporary_files.h"
#include "dbcomp/command_line.h"
#include "dbcomp/compile_pass.h"
#include "dbcomp/dialogue.h"
#include "dbcomp/file_names.h"
#include "dbcomp/index_file.h"
#include "dbcomp/key_sort.h"
#include "dbcomp/output_block.h"
#include "dbcomp/replacement.h"
#include "dbcomp/work_areas.h"

namespace dbcomp {

namespace {

constexpr common::Site kSiteOpenSource{0x0010, 0x0001};
constexpr common::Site kSiteCloseSource{0x0010, 0x0002};

// Everything one run works on, for the whole run.
struct CompilerRun {
  common::Console console;
  BaseName base_name;
  FileNames names;
  common::FileHandle source_file;  // the first opening, which proves it
                                   // readable
  KeyTable keys;
  RecordBuffer record_buffer;
  CompileState compile;
  CompileCommand command;   // command-line runs only
  Replacement replacement;  // command-line runs only
  // The new files' writes, gathered (command-line runs only): the data
  // file's, then the index's.
  OutputBlock output_block;
};

// Opens the source, which must be a regular file (its size known).
common::FileHandle OpenSource(const CompilerRun& run) {
  std::uint64_t size;
  return common::OpenRegularFile(run.names.source_file_name.view(),
                                 kSiteOpenSource, size);
}

// The compile pass over the source opened in run.source_file, which no
// output is: into the data file it creates or, on the command line, into
// the new data file of the replacement.
void CompileSource(CompilerRun& run, bool into_replacement) {
  AllocateWorkAreas(run.keys, run.record_buffer);

  if (into_replacement) {
    CreateNewDataFile(run.replacement);
    run.compile.data_file = run.replacement.data_file;
    run.compile.data_block = &run.output_block;
    CompilePassInto(run.console, run.names, run.keys, run.record_buffer,
                    run.compile);
    // Complete: its writeback runs while the table is sorted and the
    // index written, and the fsync of the commit waits less.
    common::StartWriteback(run.replacement.data_file);
  } else {
    CompilePass(run.console, run.names, run.keys, run.record_buffer,
                run.compile);
  }
  common::CloseFile(run.source_file, kSiteCloseSource);
}

void RunDialogue(CompilerRun& run) {
  common::OpenConsole(run.console);
  ShowOpeningDialogue(run.console, run.base_name);
  ShowEchoLines(run.console, run.base_name);
  if (!BaseNameFits(run.base_name.view())) RefuseLongBaseName(run.console);
  common::WriteLine(run.console, "");
  FormFileNames(run.base_name.view(), run.names);
  common::WriteLine(run.console, "");

  run.source_file = OpenSource(run);
  RefuseOutputsThatAreOneFile(run.console, run.names, run.source_file);
  // A killed command-line run's waiting index is renamed into place
  // before the pair is written, so that it cannot be taken later for this
  // run's. Anything else it left is no commit: the next command-line run
  // removes it under its lock, and the dialogue, which never uses those
  // names, leaves it (and cannot fail on it).
  FormReplacementNames(run.names, run.replacement);
  FinishCommittedReplacement(run.replacement);
  CompileSource(run, false);
  SortKeyTable(run.console, run.keys);
  WriteIndexFile(run.console, run.names, run.keys);
}

void RunCommandLine(CompilerRun& run, int argc, char** argv) {
  CompileCommand& command = run.command;
  ParseCompileCommand(argc, argv, command);
  common::InstallCommandLineSignals();
  common::OpenStreamConsole(run.console, "dbcomp", command.verbose);
  if (!BaseNameFits(command.base_name)) {
    common::FailCommand("dbcomp", command.base_name,
                        "base name longer than 8 characters: not compiled",
                        kRefusedExitCode);
  }
  if (!ReplacementNamesFit(command.directory, command.base_name)) {
    common::FailCommand("dbcomp", command.name,
                        "name too long: file names keep 79 characters",
                        kRefusedExitCode);
  }
  FormPathNames(command.directory, command.base_name,
                ExtensionsOfSource(command.directory, command.base_name,
                                   command.extension),
                run.names);
  run.compile.line_ends = command.line_ends;
  run.compile.lower_case_icons = true;

  // The source must open before the lock or any output is created.
  common::FileHandle probe = OpenSource(run);
  NameClash clash = FindNameClash(run.names, probe);
  if (clash.output != nullptr) {
    common::OutputLine message;
    common::PutText(message, "the same file as ");
    common::PutText(message, clash.other->view());
    common::PutText(message, ": not compiled");
    common::FailCommand("dbcomp", clash.output->view(), message.view(),
                        kRefusedExitCode);
  }
  common::CloseFile(probe, kSiteCloseSource);
  PrepareReplacement(run.names, run.replacement);

  // Opened again under the lock: the source as it is now.
  run.source_file = OpenSource(run);
  CompileSource(run, true);
  if (command.line_ends == common::LineEnds::kAuto) {
    common::WarnOfLoneLineFeeds("dbcomp", run.names.source_file_name.view(),
                                run.compile.source.first_lone_lf_line);
  }
  SortKeyTable(run.console, run.keys);
  CreateNewIndexFile(run.replacement);
  WriteIndexInto(run.console, run.keys, run.replacement.index_file,
                 run.output_block);
  CommitReplacement(run.replacement);
}

}  // namespace

}  // namespace dbcomp

int main(int argc, char** argv) {
  common::OpenStandardDescriptors();
  common::IgnoreFileSizeSignal();
  // Static storage: the compile state holds the source's 128 KB read buffer.
  static dbcomp::CompilerRun run;
  try {
    if (argc > 1) {
      dbcomp::RunCommandLine(run, argc, argv);
    } else {
      dbcomp::RunDialogue(run);
    }
  } catch (const common::Failure& failure) {
    common::EndWithFailure(failure, argc > 1 ? "dbcomp" : nullptr);
  }
  dbcomp::ReleaseWorkAreas(run.keys, run.record_buffer);
  // The files are complete, but key words were left out of the index.
  common::ExitProgram(run.compile.keys_left_out > 0 ? dbcomp::kRefusedExitCode
                                                    : 0);
}
