// Safe replacement of NAME.DBS and NAME.IDX by a command-line run: the
// passes write temporary files beside them (NAME.DBS.new, NAME.IDX.new),
// which are renamed over the earlier pair only when both are complete and
// on the disk. Every way out before that removes the temporaries, so a
// failed or interrupted run leaves the earlier pair as it was; a run on the
// same NAME waits for the lock NAME.LCK, so two pairs never interleave.
#pragma once

#include <string_view>

#include "common/files.h"
#include "dbcomp/file_names.h"

namespace dbcomp {

// What a temporary name adds to the name it stands for.
constexpr std::string_view kTemporarySuffix = ".new";

// The final names of the outputs and the lock of the run.
struct Replacement {
  FileName data_file_name;   // NAME.DBS
  FileName index_file_name;  // NAME.IDX
  FileName lock_file_name;   // NAME.LCK, beside the source; it stays
  common::FileHandle lock;
};

// Whether every name of the run formed from `directory` and `base_name`,
// temporaries included, keeps all its characters.
bool ReplacementNamesFit(std::string_view directory,
                         std::string_view base_name);

// Takes the lock of NAME (waiting while another run holds it), removes
// temporaries left by a killed run, checks that the earlier pair may be
// replaced, and points `names` at the temporaries, registered for removal.
void PrepareReplacement(FileNames& names, Replacement& replacement);

// Puts the complete temporaries in place: both flushed to the disk, then
// renamed, data file first. Signals are held from then on, so the pair is
// replaced whole.
void CommitReplacement(const FileNames& names, Replacement& replacement);

}  // namespace dbcomp
