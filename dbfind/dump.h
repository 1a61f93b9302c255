// The dump: every record of the data file in file order, decoded, with the
// KeyHash values of the index entries that lead to it.
#pragma once

#include "dbfind/database.h"
#include "dbfind/output.h"

namespace dbfind {

// Writes the dump. Index entries that lead to no record are written as
// "stray" lines where they fall, and a warning counts them. A record that
// cannot be decoded, or an index whose size is not a multiple of 8, ends the
// run (the check tells more).
void DumpDatabase(Output& out, Database& db, bool hex);

}  // namespace dbfind
