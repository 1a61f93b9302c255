// The check of a compiled database: both files, and how they agree.
#pragma once

#include <cstdint>
#include <string>

#include "dbfind/database.h"
#include "dbfind/output.h"

namespace dbfind {

// Checks that the index is not older than the data file, its size is a
// multiple of 8, its KeyHash values ascend
// (signed), every KeyOffset is the start of a record, the records chain
// from byte 0 exactly to the end of the data file, every record has an
// index entry and a body that parses for its kind. Writes one line per
// problem, "FILE: offset N: what", and a warning for the stored lines
// that hold line feeds (they are no problem), then a summary line naming
// `base`. Returns the number of problems.
std::uint64_t CheckDatabase(Output& out, Database& db, const std::string& base);

}  // namespace dbfind
