#include "dbcomp/file_names.h"

#include "common/output_line.h"
#include "common/run_error.h"
#include "dbcomp/dialogue.h"

namespace {

void FormName(std::string_view directory, std::string_view base_name,
              std::string_view extension, std::size_t limit, FileName& name) {
  AssignText(name, directory);
  AppendText(name, base_name);
  AppendText(name, extension);
  if (name.length > limit) name.length = static_cast<std::uint8_t>(limit);
}

void FormAllNames(std::string_view directory, std::string_view base_name,
                  std::size_t limit, FileNames& names) {
  FormName(directory, base_name, ".IDX", limit, names.index_file_name);
  FormName(directory, base_name, ".DBS", limit, names.data_file_name);
  FormName(directory, base_name, ".DBL", limit, names.source_file_name);
  AssignText(names.directory, directory);
}

}  // namespace

void FormFileNames(std::string_view base_name, FileNames& names) {
  FormAllNames("", base_name, kDialogueNameLength, names);
}

void FormPathNames(std::string_view directory, std::string_view base_name,
                   FileNames& names) {
  FormAllNames(directory, base_name, FileName::kCapacity, names);
}

bool BaseNameFits(std::string_view base_name) {
  return base_name.size() <= kMaxBaseNameLength;
}

NameClash FindNameClash(const FileNames& names, FileHandle source) {
  FileId source_id = IdOfFile(source);
  FileId data_id = IdOfName(names.data_file_name.view());
  FileId index_id = IdOfName(names.index_file_name.view());
  if (SameFile(data_id, source_id)) {
    return {&names.data_file_name, &names.source_file_name};
  }
  if (SameFile(index_id, source_id)) {
    return {&names.index_file_name, &names.source_file_name};
  }
  if (SameFile(index_id, data_id)) {
    return {&names.index_file_name, &names.data_file_name};
  }
  return {};
}

void RefuseOutputsThatAreOneFile(Console& console, const FileNames& names,
                                 FileHandle source) {
  NameClash clash = FindNameClash(names, source);
  if (clash.output == nullptr) return;
  OutputLine line;
  PutText(line, clash.output->view());
  PutText(line, " is the same file as ");
  PutText(line, clash.other->view());
  PutText(line, ": not compiled");
  WriteLine(console, line.view());
  ExitProgram(kRefusedExitCode);
}
