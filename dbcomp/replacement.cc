#include "dbcomp/replacement.h"

#include "common/signals.h"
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
constexpr common::Site kSiteCreateData{0x0014, 0x0009};
constexpr common::Site kSiteCreateIndex{0x0014, 0x000A};
constexpr common::Site kSiteNameData{0x0014, 0x000B};
constexpr common::Site kSiteNameIndex{0x0014, 0x000C};
constexpr common::Site kSiteCloseData{0x0014, 0x000D};
constexpr common::Site kSiteCloseIndex{0x0014, 0x000E};
constexpr common::Site kSiteSyncNames{0x0014, 0x000F};
constexpr common::Site kSiteFinishIndex{0x0014, 0x0010};
constexpr common::Site kSiteSyncFinished{0x0014, 0x0011};
constexpr common::Site kSiteRemoveIndex{0x0014, 0x0012};
constexpr common::Site kSiteRemoveData{0x0014, 0x0013};

constexpr std::size_t kExtensionLength = 4;  // ".DBS", ".IDX", ".LCK"...

// `name` and the temporary suffix.
void FormTemporaryName(const FileName& name, FileName& temporary) {
  common::AssignText(temporary, name.view());
  common::AppendText(temporary, kTemporarySuffix);
}

// Ends the run unless both earlier files may be written and replaced.
void CheckPairReplaceable(const Replacement& replacement) {
  common::CheckWritable(replacement.data_file_name.view(), kSiteCheckData);
  common::CheckReplaceable(replacement.data_file_name.view(), kSiteCheckData);
  common::CheckWritable(replacement.index_file_name.view(), kSiteCheckIndex);
  common::CheckReplaceable(replacement.index_file_name.view(), kSiteCheckIndex);
}

}  // namespace

bool ReplacementNamesFit(std::string_view directory,
                         std::string_view base_name) {
  // The longest name is a temporary: the data or index name and a suffix.
  return directory.size() + base_name.size() + kExtensionLength +
             kTemporarySuffix.size() <=
         FileName::kCapacity;
}

void FormReplacementNames(const FileNames& names, Replacement& replacement) {
  replacement.data_file_name = names.data_file_name;
  replacement.index_file_name = names.index_file_name;
  FormTemporaryName(names.data_file_name, replacement.data_temporary_name);
  FormTemporaryName(names.index_file_name, replacement.index_temporary_name);
  // The source name less ".DBL", and the lock's extension in its case.
  common::AssignText(replacement.lock_file_name, names.source_file_name.view());
  replacement.lock_file_name.length -= kExtensionLength;
  common::AppendText(replacement.lock_file_name, names.extensions.lock);
}

bool FinishCommittedReplacement(const Replacement& replacement) {
  // Only a regular file can be a waiting index: anything else under the
  // name was planted.
  if (!common::NameIsRegularFile(replacement.index_temporary_name.view()) ||
      common::NameExists(replacement.data_temporary_name.view())) {
    return false;
  }
  common::RenameFile(replacement.index_temporary_name.view(),
                     replacement.index_file_name.view(), kSiteFinishIndex);
  common::SyncDirectoryOf(replacement.index_file_name.view(),
                          kSiteSyncFinished);
  return true;
}

void FinishInterruptedReplacement(const Replacement& replacement) {
  if (FinishCommittedReplacement(replacement)) return;
  // Not committed: the index first, which alone would mark a commit.
  common::RemoveExistingFile(replacement.index_temporary_name.view(),
                             kSiteRemoveIndex);
  common::RemoveExistingFile(replacement.data_temporary_name.view(),
                             kSiteRemoveData);
}

void PrepareReplacement(const FileNames& names, Replacement& replacement) {
  FormReplacementNames(names, replacement);
  replacement.lock =
      common::LockFile(replacement.lock_file_name.view(), kSiteLock);
  common::AddTemporaryFile(replacement.lock_file_name.view());
  replacement.kept_temporaries = common::CountTemporaryFiles();
  FinishInterruptedReplacement(replacement);
  CheckPairReplaceable(replacement);

  // Registered data file first: the way out removes the index first.
  common::AddTemporaryFile(replacement.data_temporary_name.view());
  common::AddTemporaryFile(replacement.index_temporary_name.view());
}

void CreateNewDataFile(Replacement& replacement) {
  replacement.data_file = common::CreateNewFileFor(
      replacement.data_temporary_name.view(),
      common::PermissionsOfName(replacement.data_file_name.view()),
      kSiteCreateData);
}

void CreateNewIndexFile(Replacement& replacement) {
  replacement.index_file = common::CreateNewFileFor(
      replacement.index_temporary_name.view(),
      common::PermissionsOfName(replacement.index_file_name.view()),
      kSiteCreateIndex);
}

void CommitReplacement(Replacement& replacement) {
  // Checked again just before: the directory may have changed meanwhile.
  CheckPairReplaceable(replacement);
  common::SyncFile(replacement.data_file, kSiteSyncData);
  common::SyncFile(replacement.index_file, kSiteSyncIndex);
  common::NameNewFile(replacement.data_file, kSiteNameData);
  common::NameNewFile(replacement.index_file, kSiteNameIndex);
  common::CloseFile(replacement.data_file, kSiteCloseData);
  common::CloseFile(replacement.index_file, kSiteCloseIndex);
  // Both names on the disk before the commit, so that no crash keeps the
  // new data file without its waiting index.
  common::SyncDirectoryOf(replacement.data_file_name.view(), kSiteSyncNames);

  common::HoldRemovalSignals();
  common::RenameFile(replacement.data_temporary_name.view(),
                     replacement.data_file_name.view(), kSiteRenameData);
  // Committed: the waiting index must stay whatever happens now.
  common::ForgetTemporaryFilesAfter(replacement.kept_temporaries);
  common::RenameFile(replacement.index_temporary_name.view(),
                     replacement.index_file_name.view(), kSiteRenameIndex);
  common::SyncDirectoryOf(replacement.data_file_name.view(),
                          kSiteSyncDirectory);
}

}  // namespace dbcomp
