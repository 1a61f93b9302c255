// dbfind: looks records up by key word in a database that dbcomp compiled,
// dumps it, or checks it.
#include "common/files.h"
#include "common/program_exit.h"
#include "dbfind/program.h"

int main(int argc, char** argv) {
  common::OpenStandardDescriptors();
  static dbfind::FindRun run;  // holds the record window, too big for a small
                               // stack
  try {
    return dbfind::RunDbfind(run, argc, argv);
  } catch (const common::Failure& failure) {
    dbfind::FlushOutputAfterFailure(run.out);  // what led to it comes first
    common::EndWithFailure(failure, "dbfind");
  }
}
