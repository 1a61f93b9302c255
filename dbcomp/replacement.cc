#include "dbcomp/replacement.h"

#include "common/program_exit.h"
#include "common/temporary_files.h"

namespace dbcomp {

namespace {

constexpr common::Site kSiteLock{0x0014, 0x0001};
constexpr common::Site kSiteCheckData{0x0014, 0x0002};
constexpr common::Site kSiteCheckIndex{0x0014, 0x0003};
constexpr common::Site kSiteSyncData{0x0014, 0x0004};
constexpr common::Site kSiteSyncIndex{0x0014, 0x0005};
constexpr common::Site kSiteRenameData{0x0014, 0x0006};
constexpr common::Site kSiteRenameIndex{0x0014, 0x0007};
constexpr common::Site kSiteSyncDirectory{0x0014, 0x0008};

constexpr std::string_view kLockExtension = ".LCK";
constexpr std::size_t kExtensionLength = 4;  // ".DBS", ".IDX", ".LCK"...

// `name` and the temporary suffix.
void FormTemporaryName(const FileName& name, FileName& temporary) {
  common::AssignText(temporary, name.view());
  common::AppendText(temporary, kTemporarySuffix);
}

}  // namespace

bool ReplacementNamesFit(std::string_view directory,
                         std::string_view base_name) {
  // The longest name is a temporary: the data or index name and a suffix.
  return directory.size() + base_name.size() + kExtensionLength +
             kTemporarySuffix.size() <=
         FileName::kCapacity;
}

void PrepareReplacement(FileNames& names, Replacement& replacement) {
  replacement.data_file_name = names.data_file_name;
  replacement.index_file_name = names.index_file_name;
  // The source name less ".DBL", and the lock's extension.
  common::AssignText(replacement.lock_file_name, names.source_file_name.view());
  replacement.lock_file_name.length -= kExtensionLength;
  common::AppendText(replacement.lock_file_name, kLockExtension);
  replacement.lock = common::LockFile(replacement.lock_file_name.view(), kSiteLock);

  FormTemporaryName(replacement.data_file_name, names.data_file_name);
  FormTemporaryName(replacement.index_file_name, names.index_file_name);
  // Only a run holding the lock uses these names: what is there is left
  // by a run that was killed.
  common::RemoveFile(names.data_file_name.view());
  common::RemoveFile(names.index_file_name.view());
  common::CheckWritable(replacement.data_file_name.view(), kSiteCheckData);
  common::CheckWritable(replacement.index_file_name.view(), kSiteCheckIndex);
  common::AddTemporaryFile(names.data_file_name.view());
  common::AddTemporaryFile(names.index_file_name.view());
}

void CommitReplacement(const FileNames& names, Replacement& replacement) {
  common::SyncFile(names.data_file_name.view(), kSiteSyncData);
  common::SyncFile(names.index_file_name.view(), kSiteSyncIndex);
  common::HoldRemovalSignals();
  common::RenameFile(names.data_file_name.view(), replacement.data_file_name.view(),
                     kSiteRenameData);
  common::RenameFile(names.index_file_name.view(), replacement.index_file_name.view(),
                     kSiteRenameIndex);
  common::ForgetTemporaryFiles();
  common::SyncDirectoryOf(replacement.data_file_name.view(), kSiteSyncDirectory);
}

}  // namespace dbcomp
