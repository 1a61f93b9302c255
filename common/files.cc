#include "common/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The name as a C string, cut to its significant characters. A name with
// a NUL byte in it cannot name any file.
bool MakePath(std::string_view name, char (&path)[kSignificantNameLength + 1]) {
  if (name.size() > kSignificantNameLength) {
    name = name.substr(0, kSignificantNameLength);
  }
  if (name.find('\0') != std::string_view::npos) return false;
  std::memcpy(path, name.data(), name.size());
  path[name.size()] = '\0';
  return true;
}

// The directory part of `name` as a C string: "." when it has none.
void DirectoryOf(std::string_view name,
                 char (&dir)[kSignificantNameLength + 2]) {
  std::size_t slash = name.rfind('/');
  std::string_view part = name.substr(0, slash);
  if (slash == std::string_view::npos) part = ".";
  if (slash == 0) part = "/";
  std::memcpy(dir, part.data(), part.size());
  dir[part.size()] = '\0';
}

bool DirectoryOfNameExists(std::string_view name) {
  if (name.rfind('/') == std::string_view::npos) return true;
  char dir[kSignificantNameLength + 2];
  DirectoryOf(name, dir);
  struct stat info;
  return stat(dir, &info) == 0 && S_ISDIR(info.st_mode);
}

// Ends the run for a failed opening of `path` with `err`.
[[noreturn]] void OpenError(const char* path, int err, Site site) {
  FileError(ErrorNumberForOpen(err, path), site, path, err);
}

// Ends the run for a failed read, write or close of `file`.
[[noreturn]] void HandleError(const FileHandle& file, int err,
                              IoDirection direction, Site site) {
  FileError(ErrorNumberForErrno(err, direction), site, file.name.view(),
            err);
}

FileHandle OpenWithFlags(std::string_view name, int flags, Site site) {
  char path[kSignificantNameLength + 1];
  if (!MakePath(name, path)) FileError(kFileNotFound, site, "", ENOENT);
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) OpenError(path, errno, site);
  FileHandle file{fd, {}};
  AssignText(file.name, path);
  return file;
}

}  // namespace

int ErrorNumberForErrno(int err, IoDirection direction) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kNoFileHandle;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kAccessDenied;
    case EROFS:
      return kWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kShortWrite;
    case EIO:
      return direction == kReading ? kReadFault : kWriteFault;
    default:
      return kGeneralFailure;
  }
}

int ErrorNumberForOpen(int err, std::string_view name) {
  if (err == ENOENT) {
    return DirectoryOfNameExists(name) ? kFileNotFound : kPathNotFound;
  }
  return ErrorNumberForErrno(err, kReading);
}

FileHandle OpenForReading(std::string_view name, Site site) {
  FileHandle file = OpenWithFlags(name, O_RDONLY, site);
  // open(2) lets a directory be opened for reading; it is no file to read,
  // and refusing it here stops a run before it creates any output.
  struct stat info;
  if (fstat(file.fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(file.fd);
    HandleError(file, EISDIR, kReading, site);
  }
  return file;
}

FileHandle CreateForWriting(std::string_view name, Site site) {
  return OpenWithFlags(name, O_WRONLY | O_CREAT | O_TRUNC, site);
}

std::uint64_t FileSize(FileHandle file, Site site) {
  struct stat info;
  if (fstat(file.fd, &info) != 0) HandleError(file, errno, kReading, site);
  return static_cast<std::uint64_t>(info.st_size);
}

std::size_t ReadSome(FileHandle file, void* bytes, std::size_t count,
                     Site site) {
  for (;;) {
    ssize_t n = read(file.fd, bytes, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) HandleError(file, errno, kReading, site);
  }
}

void ReadBlock(FileHandle file, void* bytes, std::size_t count, Site site) {
  std::size_t done = 0;
  while (done < count) {
    std::size_t n =
        ReadSome(file, static_cast<char*>(bytes) + done, count - done, site);
    if (n == 0) FileError(kShortRead, site, file.name.view(), 0);
    done += n;
  }
}

void WriteBlock(FileHandle file, const void* bytes, std::size_t count,
                Site site) {
  if (count == 0) return;
  ssize_t n;
  do {
    n = write(file.fd, bytes, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) HandleError(file, errno, kWriting, site);
  if (static_cast<std::size_t>(n) != count) {
    FileError(kShortWrite, site, file.name.view(), 0);
  }
}

void CloseFile(FileHandle& file, Site site) {
  int fd = file.fd;
  file.fd = -1;
  // close(2) must not be retried on EINTR: the descriptor is gone anyway.
  if (close(fd) != 0 && errno != EINTR) {
    HandleError(file, errno, kWriting, site);
  }
}

FileHandle CreateNewFile(std::string_view name, Site site) {
  return OpenWithFlags(name, O_WRONLY | O_CREAT | O_EXCL, site);
}

void CheckWritable(std::string_view name, Site site) {
  char path[kSignificantNameLength + 1];
  if (!MakePath(name, path)) return;
  if (access(path, W_OK) != 0 && errno != ENOENT) {
    OpenError(path, errno, site);
  }
}

FileHandle LockFile(std::string_view name, Site site) {
  FileHandle lock = OpenWithFlags(name, O_RDWR | O_CREAT, site);
  while (flock(lock.fd, LOCK_EX) != 0) {
    if (errno != EINTR) HandleError(lock, errno, kWriting, site);
  }
  return lock;
}

void SyncFile(std::string_view name, Site site) {
  FileHandle file = OpenWithFlags(name, O_RDONLY, site);
  if (fsync(file.fd) != 0) HandleError(file, errno, kWriting, site);
  CloseFile(file, site);
}

void SyncDirectoryOf(std::string_view name, Site site) {
  char dir[kSignificantNameLength + 2];
  DirectoryOf(name, dir);
  FileHandle directory = OpenWithFlags(dir, O_RDONLY | O_DIRECTORY, site);
  // Some file systems cannot sync a directory; the renames stand anyway.
  if (fsync(directory.fd) != 0 && errno != EINVAL) {
    HandleError(directory, errno, kWriting, site);
  }
  CloseFile(directory, site);
}

void RenameFile(std::string_view from, std::string_view to, Site site) {
  char from_path[kSignificantNameLength + 1];
  char to_path[kSignificantNameLength + 1];
  if (!MakePath(from, from_path) || !MakePath(to, to_path)) {
    FileError(kFileNotFound, site, "", ENOENT);
  }
  if (rename(from_path, to_path) != 0) OpenError(to_path, errno, site);
}

void RemoveFile(std::string_view name) {
  char path[kSignificantNameLength + 1];
  if (MakePath(name, path)) unlink(path);
}

void* AllocateBlock(std::size_t size, Site site) {
  void* block = std::malloc(size);
  if (block == nullptr) RunTimeError(kHeapOverflow, site);
  return block;
}

void ReleaseBlock(void* block) { std::free(block); }
