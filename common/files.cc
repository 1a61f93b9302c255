#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

bool DirectoryOfNameExists(std::string_view name) {
  std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return true;  // the current directory
  char dir[kSignificantNameLength + 2];
  std::string_view part = name.substr(0, slash == 0 ? 1 : slash);
  std::memcpy(dir, part.data(), part.size());
  dir[part.size()] = '\0';
  struct stat info;
  return stat(dir, &info) == 0 && S_ISDIR(info.st_mode);
}

FileHandle OpenWithFlags(std::string_view name, int flags, Site site) {
  char path[kSignificantNameLength + 1];
  if (!MakePath(name, path)) RunTimeError(kFileNotFound, site);
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RunTimeError(ErrorNumberForOpen(errno, path), site);
  return FileHandle{fd};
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
    RunTimeError(ErrorNumberForErrno(EISDIR, kReading), site);
  }
  return file;
}

FileHandle CreateForWriting(std::string_view name, Site site) {
  return OpenWithFlags(name, O_WRONLY | O_CREAT | O_TRUNC, site);
}

std::uint64_t FileSize(FileHandle file, Site site) {
  struct stat info;
  if (fstat(file.fd, &info) != 0) {
    RunTimeError(ErrorNumberForErrno(errno, kReading), site);
  }
  return static_cast<std::uint64_t>(info.st_size);
}

std::size_t ReadSome(FileHandle file, void* bytes, std::size_t count,
                     Site site) {
  for (;;) {
    ssize_t n = read(file.fd, bytes, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) {
      RunTimeError(ErrorNumberForErrno(errno, kReading), site);
    }
  }
}

void ReadBlock(FileHandle file, void* bytes, std::size_t count, Site site) {
  std::size_t done = 0;
  while (done < count) {
    std::size_t n =
        ReadSome(file, static_cast<char*>(bytes) + done, count - done, site);
    if (n == 0) RunTimeError(kShortRead, site);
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
  if (n < 0) RunTimeError(ErrorNumberForErrno(errno, kWriting), site);
  if (static_cast<std::size_t>(n) != count) RunTimeError(kShortWrite, site);
}

void CloseFile(FileHandle& file, Site site) {
  int fd = file.fd;
  file.fd = -1;
  // close(2) must not be retried on EINTR: the descriptor is gone anyway.
  if (close(fd) != 0 && errno != EINTR) {
    RunTimeError(ErrorNumberForErrno(errno, kWriting), site);
  }
}

void* AllocateBlock(std::size_t size, Site site) {
  void* block = std::malloc(size);
  if (block == nullptr) RunTimeError(kHeapOverflow, site);
  return block;
}

void ReleaseBlock(void* block) { std::free(block); }
