#include "dbcomp/file_names.h"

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
