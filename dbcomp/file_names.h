// The three file names of a compilation, formed from the typed base name.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/console.h"
#include "common/files.h"
#include "common/short_string.h"

namespace dbcomp {

// A file name of the compiler: at most 12 characters from the dialogue; on
// the command line a directory part may come before it.
using FileName = common::ShortString<common::kSignificantNameLength>;

// Characters the dialogue keeps of each name.
constexpr std::size_t kDialogueNameLength = 12;

// The typed base name: the first 12 characters of the typed line.
using BaseName = common::ShortString<12>;

// Longest base name whose three names keep their whole extension and
// differ from each other.
constexpr std::size_t kMaxBaseNameLength = 8;

// The extensions of a compilation's files, all in one case: NAME.DBL
// compiles into NAME.DBS and NAME.IDX, name.dbl into name.dbs and name.idx.
struct Extensions {
  std::string_view source, data, index, lock;
};
constexpr Extensions kUpperCaseExtensions{".DBL", ".DBS", ".IDX", ".LCK"};
constexpr Extensions kLowerCaseExtensions{".dbl", ".dbs", ".idx", ".lck"};

struct FileNames {
  Extensions extensions = kUpperCaseExtensions;  // of the names below
  FileName source_file_name;                     // NAME.DBL, read
  FileName data_file_name;   // NAME.DBS, written by the compile pass
  FileName index_file_name;  // NAME.IDX, written by the index pass
  FileName directory;        // of the source, before icon names: "" or "D/"
};

// Forms the three names: the base name and its extension, cut to 12
// characters, in the order index, data, source.
void FormFileNames(std::string_view base_name, FileNames& names);

// Forms the three names of a command-line run: `directory` (empty or
// ending in '/'), the base name and its extension, nothing cut.
void FormPathNames(std::string_view directory, std::string_view base_name,
                   const Extensions& extensions, FileNames& names);

// The extensions of a command-line run on NAME given with `extension`
// (".DBL", ".dbl" or empty): the given one's case; without one, upper case
// unless only the lower-case source exists.
const Extensions& ExtensionsOfSource(std::string_view directory,
                                     std::string_view base_name,
                                     std::string_view extension);

// Whether `base_name` is short enough for three distinct names.
bool BaseNameFits(std::string_view base_name);

// Two names of a compilation that lead to one file: an output and the
// source or the other output. Both null when there is none.
struct NameClash {
  const FileName* output = nullptr;
  const FileName* other = nullptr;
};

// Finds an output that is the open `source` itself (a symbolic or hard
// link to it), or an index file that is the data file: writing them would
// destroy the source or each other.
NameClash FindNameClash(const FileNames& names, common::FileHandle source);

// The dialogue's refusal of a NameClash, before any output is created or
// emptied: a line naming both names, then exit code 1.
void RefuseOutputsThatAreOneFile(common::Console& console,
                                 const FileNames& names,
                                 common::FileHandle source);

}  // namespace dbcomp
