// Output files of ljpreview and the failure that ends a run.
//
// An output file is written beside the name asked for and renamed into
// place when it is complete, so that a failed run never leaves a truncated
// PDF or PNG under that name, nor destroys an earlier one. It is written
// without a name where the file system can, so that a run that ends
// before (killed, interrupted) leaves nothing; elsewhere under a temporary
// name, removed when the run fails. A name that is a device or FIFO is
// written directly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/run_error.h"

namespace ljpreview {

// Exit codes of ljpreview.
constexpr int kExitDone = 0;     // every byte of the stream rendered
constexpr int kExitSkipped = 1;  // something in the stream was skipped
constexpr int kExitNoPage = 1;   // no page printed: no output written
constexpr int kExitTrouble = 2;  // bad usage, or a file that fails

// The temporary files of a run, removed when it fails.
struct PartialFiles {
  std::vector<std::string> paths;
};

// The failure told as "ljpreview: SUBJECT: MESSAGE" on standard error, with
// exit code 2; main removes the partial files first.
common::Failure PreviewFailure(std::string_view subject,
                               std::string_view message);

// Removes the partial files of a failed run.
void RemovePartialFiles(const PartialFiles& partial);

// A file being written, through a buffer; "-" is the standard output.
struct OutputFile {
  std::string path;       // the name asked for; of "-", "standard output"
  std::string temp_path;  // its name until it is renamed into place
  int fd = -1;
  bool unnamed = false;  // written without a name until complete
  int write_error = 0;   // errno of the first failed write
  std::string buffer;
};

// Creates the temporary file for `path` (or takes the standard output, or
// opens a device or FIFO); a `path` that is the file `input` being read is
// refused.
void CreateOutputFile(OutputFile& file, const std::string& path,
                      const common::FileId& input, PartialFiles& partial);

// Appends bytes; false (keeping the errno) once a write has failed.
bool WriteOutput(OutputFile& file, const void* bytes, std::size_t count);

// Writes what is buffered, closes the file and gives it its name.
void CommitOutputFile(OutputFile& file, PartialFiles& partial);

}  // namespace ljpreview
