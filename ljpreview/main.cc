// ljpreview: renders the printer stream of ljprint into the pages a PCL
// laser printer prints from it, as PDF, PNG images or text.
#include <string>
#include <vector>

#include "common/files.h"
#include "common/program_exit.h"
#include "common/signals.h"
#include "ljpreview/program.h"

int main(int argc, char** argv) {
  common::OpenStandardDescriptors();
  common::IgnoreFileSizeSignal();
  static ljpreview::PreviewRun run;  // holds the read buffer, too big for a
                                     // small stack
  std::vector<std::string> arguments(argv, argv + argc);
  try {
    return ljpreview::RunLjpreview(run, arguments);
  } catch (const common::Failure& failure) {
    ljpreview::RemovePartialFiles(run.partial_files);
    common::EndWithFailure(failure, "ljpreview");
  }
}
