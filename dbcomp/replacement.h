// Safe replacement of NAME.DBS and NAME.IDX by a command-line run. The
// passes write new files beside them, unnamed where the file system allows;
// once both are complete and on the disk they are named NAME.DBS.new and
// NAME.IDX.new and renamed over the earlier pair, data file first.
//
// The commit is the first rename: from then on NAME.IDX.new without
// NAME.DBS.new means that the new data file is in place and its index
// waits under the temporary name. Before it, NAME.DBS.new is always named
// before NAME.IDX.new and removed after it, so that state never arises
// otherwise. Every run (the dialogue too) first finishes what a killed run
// left: the waiting index is renamed into place, any other temporary is
// removed. So after a kill at any instant the next run, and dbfind before
// it, find either the earlier pair or the new one, whole.
//
// Runs on the same NAME take turns by the lock NAME.LCK beside the source.
#pragma once

#include <string_view>

#include "common/files.h"
#include "dbcomp/file_names.h"

namespace dbcomp {

// What a temporary name adds to the name it stands for.
constexpr std::string_view kTemporarySuffix = ".new";

// The names, the lock and the new files of a replacement.
struct Replacement {
  FileName data_file_name;        // NAME.DBS
  FileName index_file_name;       // NAME.IDX
  FileName data_temporary_name;   // NAME.DBS.new
  FileName index_temporary_name;  // NAME.IDX.new
  FileName lock_file_name;        // NAME.LCK, removed at the end of the run
  common::FileHandle lock;
  common::FileHandle data_file;   // the new data file, for the compile pass
  common::FileHandle index_file;  // the new index file, for the index pass
  int kept_temporaries = 0;       // registered before the new files: the lock
};

// Whether every name of the run formed from `directory` and `base_name`,
// temporaries included, keeps all its characters.
bool ReplacementNamesFit(std::string_view directory,
                         std::string_view base_name);

// Forms the final and the temporary names of the pair of `names`.
void FormReplacementNames(const FileNames& names, Replacement& replacement);

// Renames into place an index that waits under its temporary name beside
// a data file in place (a run killed after its commit); says whether there
// was one.
bool FinishCommittedReplacement(const Replacement& replacement);

// Finishes what a run killed during its replacement left: a committed one
// as above; any other temporary is removed.
void FinishInterruptedReplacement(const Replacement& replacement);

// Takes the lock of NAME (waiting while another run holds it), finishes an
// interrupted replacement, checks that the earlier pair may be replaced,
// and registers the temporary names for removal.
void PrepareReplacement(const FileNames& names, Replacement& replacement);

// Creates the new data file, for the compile pass; then the new index
// file, for the index pass. Each takes the mode (and where allowed the
// group) of the file it will replace.
void CreateNewDataFile(Replacement& replacement);
void CreateNewIndexFile(Replacement& replacement);

// Puts the complete new files in place: both flushed to the disk, named,
// then renamed, data file first. Signals are held from the commit on.
void CommitReplacement(Replacement& replacement);

}  // namespace dbcomp
