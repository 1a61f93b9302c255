/*
 * Turns a directory, a base name and a set of extensions into the three file names of a
 * compilation, and finds out whether two of those names lead to one file. Both ways of forming
 * names share one helper and differ in the directory, the extensions and the length limit. The
 * clash check compares file identities, not spellings, so it needs formed names and a source that
 * is already open.
 */
#include "dbcomp/file_names.h"

#include "common/output_line.h"
#include "common/run_error.h"
#include "dbcomp/dialogue.h"

namespace dbcomp {

namespace {

// The name is put together first and cut afterwards, so the extension loses its end before the
// base name does. With a limit of 12, ABCDEFGHI and .DBL make 13 characters and leave
// ABCDEFGHI.DB.
void FormName(std::string_view directory, std::string_view base_name,
              std::string_view extension, std::size_t limit, FileName& name) {
  common::AssignText(name, directory);
  common::AppendText(name, base_name);
  common::AppendText(name, extension);
  if (name.length > limit) name.length = static_cast<std::uint8_t>(limit);
}

void FormAllNames(std::string_view directory, std::string_view base_name,
                  const Extensions& extensions, std::size_t limit,
                  FileNames& names) {
  names.extensions = extensions;
  FormName(directory, base_name, extensions.index, limit,
           names.index_file_name);
  FormName(directory, base_name, extensions.data, limit, names.data_file_name);
  FormName(directory, base_name, extensions.source, limit,
           names.source_file_name);
  common::AssignText(names.directory, directory);
}

}  // namespace

void FormFileNames(std::string_view base_name, FileNames& names) {
  FormAllNames("", base_name, kUpperCaseExtensions, kDialogueNameLength, names);
}

void FormPathNames(std::string_view directory, std::string_view base_name,
                   const Extensions& extensions, FileNames& names) {
  // With the capacity as the limit, the cut in FormName has nothing to do.
  FormAllNames(directory, base_name, extensions, FileName::kCapacity, names);
}

const Extensions& ExtensionsOfSource(std::string_view directory,
                                     std::string_view base_name,
                                     std::string_view extension) {
  if (extension == kLowerCaseExtensions.source) return kLowerCaseExtensions;
  if (!extension.empty()) return kUpperCaseExtensions;
  // Files are looked up only when no extension was given. If ABC.dbl exists and ABC.DBL does not,
  // the lower-case set is chosen; with both or neither present it is the upper-case set.
  FileName upper, lower;
  FormName(directory, base_name, kUpperCaseExtensions.source,
           FileName::kCapacity, upper);
  FormName(directory, base_name, kLowerCaseExtensions.source,
           FileName::kCapacity, lower);
  if (!common::NameExists(upper.view()) && common::NameExists(lower.view())) {
    return kLowerCaseExtensions;
  }
  return kUpperCaseExtensions;
}

bool BaseNameFits(std::string_view base_name) {
  return base_name.size() <= kMaxBaseNameLength;
}

// The result points into `names`, which must outlive it. If all three names lead to one file, the
// data file and the source are the pair reported.
NameClash FindNameClash(const FileNames& names, common::FileHandle source) {
  common::FileId source_id = common::IdOfFile(source);
  common::FileId data_id = common::IdOfName(names.data_file_name.view());
  common::FileId index_id = common::IdOfName(names.index_file_name.view());
  if (common::SameFile(data_id, source_id)) {
    return {&names.data_file_name, &names.source_file_name};
  }
  if (common::SameFile(index_id, source_id)) {
    return {&names.index_file_name, &names.source_file_name};
  }
  if (common::SameFile(index_id, data_id)) {
    return {&names.index_file_name, &names.data_file_name};
  }
  return {};
}

void RefuseOutputsThatAreOneFile(common::Console& console,
                                 const FileNames& names,
                                 common::FileHandle source) {
  NameClash clash = FindNameClash(names, source);
  if (clash.output == nullptr) return;
  common::OutputLine line;
  common::PutText(line, clash.output->view());
  common::PutText(line, " is the same file as ");
  common::PutText(line, clash.other->view());
  common::PutText(line, ": not compiled");
  common::WriteLine(console, line.view());
  throw common::ReportedFailure(kRefusedExitCode);
}

}  // namespace dbcomp
