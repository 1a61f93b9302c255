#include "dbcomp/file_names.h"

namespace {

void FormName(std::string_view base_name, std::string_view extension,
              FileName& name) {
  AssignText(name, base_name);
  AppendText(name, extension);
}

}  // namespace

void FormFileNames(std::string_view base_name, FileNames& names) {
  FormName(base_name, ".IDX", names.index_file_name);
  FormName(base_name, ".DBS", names.data_file_name);
  FormName(base_name, ".DBL", names.source_file_name);
}

bool BaseNameFits(std::string_view base_name) {
  return base_name.size() <= kMaxBaseNameLength;
}
