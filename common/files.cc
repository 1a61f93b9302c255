#include "common/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/console.h"
#include "common/positioned_file.h"
#include "common/signals.h"

namespace common {

namespace {

// Longest chain of symbolic links followed when judging a missing name, as
// the kernel's own limit.
constexpr int kMaxLinkHops = 40;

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
// `dir` holds at least the name and its terminator.
template <std::size_t Size>
void DirectoryOf(std::string_view name, char (&dir)[Size]) {
  std::size_t slash = name.rfind('/');
  std::string_view part = name.substr(0, slash);
  if (slash == std::string_view::npos) part = ".";
  if (slash == 0) part = "/";
  std::memcpy(dir, part.data(), part.size());
  dir[part.size()] = '\0';
}

bool DirectoryOfNameExists(std::string_view name) {
  if (name.rfind('/') == std::string_view::npos) return true;
  char dir[PATH_MAX + 1];
  DirectoryOf(name, dir);
  struct stat info;
  return stat(dir, &info) == 0 && S_ISDIR(info.st_mode);
}

// Replaces `path`, a symbolic link, by its target; a relative target is
// taken from the link's directory. False when it cannot be read or the
// result would not fit.
bool FollowLink(char (&path)[PATH_MAX]) {
  char target[PATH_MAX];
  ssize_t n = readlink(path, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  const char* slash = std::strrchr(path, '/');
  std::size_t keep = target[0] == '/' || slash == nullptr
                         ? 0
                         : static_cast<std::size_t>(slash - path) + 1;
  if (keep + static_cast<std::size_t>(n) >= sizeof path) return false;
  std::memcpy(path + keep, target, static_cast<std::size_t>(n) + 1);
  return true;
}

// Whether the directory exists that the missing `name` would be in: for a
// symbolic link (a chain of them), the directory of its final target.
bool DirectoryOfTargetExists(std::string_view name) {
  char path[PATH_MAX];
  if (name.size() >= sizeof path) return false;
  std::memcpy(path, name.data(), name.size());
  path[name.size()] = '\0';
  struct stat info;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode)) break;
    if (!FollowLink(path)) break;
  }
  return DirectoryOfNameExists(path);
}

// The failure of an opening of `path` with `err`.
Failure OpenFailure(const char* path, int err, Site site) {
  return FileFailure(ErrorNumberForOpen(err, path), site, path, err);
}

// The failure of a read, write or close of `file`.
Failure IoFailure(const FileHandle& file, int err, IoDirection direction,
                  Site site) {
  return FileFailure(ErrorNumberForErrno(err, direction), site,
                     file.name.view(), err);
}

// Opens `name` (formed into `path`) with `flags`: the descriptor, or -1
// with errno.
int OpenFormedPath(std::string_view name, int flags, Site site,
                   char (&path)[kSignificantNameLength + 1]) {
  if (!MakePath(name, path)) throw FileFailure(kFileNotFound, site, "", ENOENT);
  return OpenWaiting(path, flags | O_CLOEXEC);
}

// The handle of `fd`, opened under `path`.
FileHandle HandleOf(int fd, const char* path) {
  FileHandle file;
  file.fd = fd;
  AssignText(file.name, path);
  return file;
}

FileHandle OpenWithFlags(std::string_view name, int flags, Site site) {
  char path[kSignificantNameLength + 1];
  int fd = OpenFormedPath(name, flags, site, path);
  if (fd < 0) throw OpenFailure(path, errno, site);
  return HandleOf(fd, path);
}

FileId IdOfStat(const struct stat& info) {
  return FileId{true, static_cast<std::uint64_t>(info.st_dev),
                static_cast<std::uint64_t>(info.st_ino), S_ISREG(info.st_mode),
                S_ISCHR(info.st_mode)};
}

// Ends the run with error 5 unless `file` is a regular file (a directory,
// FIFO, device or socket is no file to read); gives its size, and keeps
// its identity in `file`, so that no second fstat asks for it.
std::uint64_t RegularFileSize(FileHandle& file, Site site) {
  struct stat info;
  if (fstat(file.fd, &info) != 0) throw IoFailure(file, errno, kReading, site);
  if (!S_ISREG(info.st_mode)) {
    close(file.fd);
    if (S_ISDIR(info.st_mode)) throw IoFailure(file, EISDIR, kReading, site);
    throw FileFailure(kAccessDenied, site, file.name.view(), kNotRegularFile);
  }
  file.id = IdOfStat(info);
  return static_cast<std::uint64_t>(info.st_size);
}

// Attempts at a name that something else keeps taking.
constexpr int kCreateAttempts = 8;

// Creates `path` for writing where nothing may be under the name: no link
// is followed and no file reused; what is found there is removed and the
// creation tried again. Returns the descriptor, or -1 with errno set.
int CreateExclusively(const char* path, mode_t mode) {
  for (int attempt = 1;; ++attempt) {
    int fd =
        open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST || attempt == kCreateAttempts) return fd;
    if (unlink(path) != 0 && errno != ENOENT) return -1;
  }
}

// Links the unnamed file open on `fd` under `path`, which must not exist.
// Returns 0, or -1 with errno set.
int LinkDescriptor(int fd, const char* path) {
  int err = LinkUnnamedFile(fd, path);
  errno = err;
  return err == 0 ? 0 : -1;
}

// Whether `path` is marked immutable or append-only, so that no rename may
// replace or remove it (or, for a directory, any entry in it).
bool MarkedUnchangeable(const char* path) {
  struct statx info;
  if (statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, 0, &info) != 0) return false;
  constexpr std::uint64_t kFlags = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  return (info.stx_attributes & info.stx_attributes_mask & kFlags) != 0;
}

}  // namespace

void OpenStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: `fd` itself, the ones below it being open.
    int stand_in = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (stand_in > fd) close(stand_in);  // cannot happen; keep nothing else
  }
}

int OpenWaiting(const char* path, int flags) {
  // A FIFO's opening waits for its other end; a break pressed just before
  // it must not be left for after the wait. Only a pending break makes it
  // worth a stat(2); an opening with O_NONBLOCK never waits.
  struct stat info;
  if ((flags & O_NONBLOCK) == 0 && BreakPending() && stat(path, &info) == 0 &&
      S_ISFIFO(info.st_mode)) {
    CheckBreakWhileWaiting();
  }
  for (;;) {
    int fd = open(path, flags, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
    CheckBreakWhileWaiting();
  }
}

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
    return DirectoryOfTargetExists(name) ? kFileNotFound : kPathNotFound;
  }
  return ErrorNumberForErrno(err, kReading);
}

FileHandle OpenForReading(std::string_view name, Site site) {
  FileHandle file = OpenWithFlags(name, O_RDONLY, site);
  // open(2) lets a directory be opened for reading; it is no file to read,
  // and refusing it here stops a run before it creates any output.
  struct stat info;
  bool known = fstat(file.fd, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    close(file.fd);
    throw IoFailure(file, EISDIR, kReading, site);
  }
  file.regular = known && S_ISREG(info.st_mode);
  return file;
}

FileHandle OpenRegularFile(std::string_view name, Site site,
                           std::uint64_t& size) {
  // O_NONBLOCK: a FIFO is refused at once instead of waiting for a writer.
  // O_NONBLOCK changes nothing for the regular file that is kept, so it
  // stays set: open and fstat are the only calls.
  FileHandle file = OpenWithFlags(name, O_RDONLY | O_NONBLOCK, site);
  size = RegularFileSize(file, site);
  file.regular = true;
  return file;
}

bool OpenRegularFileIfThere(std::string_view name, Site site,
                            std::uint64_t& size, FileHandle& file) {
  char path[kSignificantNameLength + 1];
  int fd = OpenFormedPath(name, O_RDONLY | O_NONBLOCK, site, path);
  if (fd < 0) {
    int err = errno;
    struct stat info;
    if (err == ENOENT && lstat(path, &info) != 0) return false;
    throw OpenFailure(path, err, site);
  }
  file = HandleOf(fd, path);
  size = RegularFileSize(file, site);
  file.regular = true;
  return true;
}

FileHandle CreateForWriting(std::string_view name, Site site) {
  return OpenWithFlags(name, O_WRONLY | O_CREAT | O_TRUNC, site);
}

std::size_t ReadSome(const FileHandle& file, void* bytes, std::size_t count,
                     Site site) {
  for (;;) {
    // A pipe or terminal may wait for its writer; a regular file never.
    if (!file.regular) WaitForInput(file.fd);
    ssize_t n = read(file.fd, bytes, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    // EAGAIN: a non-blocking terminal whose input a Ctrl-C flushed.
    if (errno != EINTR && errno != EAGAIN) {
      throw IoFailure(file, errno, kReading, site);
    }
  }
}

void ReadBlock(const FileHandle& file, void* bytes, std::size_t count,
               Site site) {
  std::size_t done = 0;
  while (done < count) {
    std::size_t n =
        ReadSome(file, static_cast<char*>(bytes) + done, count - done, site);
    if (n == 0) throw FileFailure(kShortRead, site, file.name.view(), 0);
    done += n;
  }
}

namespace {

// The rest of a block that the first write(2) did not finish (`first` is
// its result): a write cut short by a signal or a slow device goes on with
// the rest; only a failing write(2) is a fault. Kept out of line so that
// the usual write saves no registers for it.
[[gnu::noinline]] void FinishBlockWrite(const FileHandle& file,
                                        const char* bytes, std::size_t count,
                                        ssize_t first, Site site) {
  std::size_t done = 0;
  for (ssize_t n = first;; n = write(file.fd, bytes + done, count - done)) {
    if (n < 0 && errno == EINTR) {
      CheckBreakWhileWaiting();  // a FIFO whose reader does not read
      continue;
    }
    if (n < 0) throw IoFailure(file, errno, kWriting, site);
    if (n == 0) throw FileFailure(kShortWrite, site, file.name.view(), 0);
    done += static_cast<std::size_t>(n);
    if (done == count) return;
  }
}

}  // namespace

void WriteBlock(const FileHandle& file, const void* bytes, std::size_t count,
                Site site) {
  if (count == 0) return;
  ssize_t n = write(file.fd, bytes, count);
  if (n != static_cast<ssize_t>(count)) {
    FinishBlockWrite(file, static_cast<const char*>(bytes), count, n, site);
  }
}

void WriteMessage(std::string_view text, bool to_errors) {
  WriteAll(to_errors ? STDERR_FILENO : STDOUT_FILENO, text.data(), text.size());
}

void CloseFile(FileHandle& file, Site site) {
  int fd = file.fd;
  file.fd = -1;
  // close(2) must not be retried on EINTR: the descriptor is gone anyway.
  if (close(fd) != 0 && errno != EINTR) {
    throw IoFailure(file, errno, kWriting, site);
  }
}

FileHandle CreateNewFile(std::string_view name, Site site) {
  return OpenWithFlags(name, O_WRONLY | O_CREAT | O_EXCL, site);
}

void CheckWritable(std::string_view name, Site site) {
  char path[kSignificantNameLength + 1];
  if (!MakePath(name, path)) return;
  if (access(path, W_OK) != 0 && errno != ENOENT) {
    throw OpenFailure(path, errno, site);
  }
}

void CheckReplaceable(std::string_view name, Site site) {
  char path[kSignificantNameLength + 1];
  if (!MakePath(name, path)) return;
  char dir[kSignificantNameLength + 2];
  DirectoryOf(path, dir);
  // A rename changes the directory: it must be writable and searchable by
  // this user (AT_EACCESS: the effective one).
  struct stat dir_info;
  if (stat(dir, &dir_info) != 0 ||
      faccessat(AT_FDCWD, dir, W_OK | X_OK, AT_EACCESS) != 0) {
    throw OpenFailure(path, errno, site);
  }
  struct stat info;
  if (lstat(path, &info) != 0) {
    if (errno == ENOENT) return;
    throw OpenFailure(path, errno, site);
  }
  int err = 0;
  if (S_ISDIR(info.st_mode)) {
    err = EISDIR;
  } else if (!StickyRuleAllows((dir_info.st_mode & S_ISVTX) != 0,
                               dir_info.st_uid, info.st_uid, geteuid()) ||
             MarkedUnchangeable(path) || MarkedUnchangeable(dir)) {
    err = EPERM;
  }
  if (err != 0)
    throw FileFailure(ErrorNumberForErrno(err, kWriting), site, path, err);
}

bool StickyRuleAllows(bool sticky, std::uint32_t directory_owner,
                      std::uint32_t file_owner, std::uint32_t user) {
  return !sticky || user == 0 || user == file_owner || user == directory_owner;
}

FileHandle LockFile(std::string_view name, Site site) {
  // Read-only: nothing outside the pair is opened for writing, and a lock
  // needs no more. O_NONBLOCK: a FIFO planted under the name is not waited
  // for but refused.
  for (;;) {
    FileHandle lock =
        OpenWithFlags(name, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK, site);
    struct stat info;
    if (fstat(lock.fd, &info) != 0)
      throw IoFailure(lock, errno, kReading, site);
    if (!S_ISREG(info.st_mode)) {
      close(lock.fd);
      throw FileFailure(kAccessDenied, site, lock.name.view(), 0);
    }
    while (flock(lock.fd, LOCK_EX) != 0) {
      if (errno != EINTR) throw IoFailure(lock, errno, kWriting, site);
    }
    // Each run removes the lock file at its end: the one this run waited
    // for may have no name any more, and a later run may hold a new one.
    char path[kSignificantNameLength + 1];
    MakePath(lock.name.view(), path);
    struct stat now;
    if (lstat(path, &now) == 0 && now.st_dev == info.st_dev &&
        now.st_ino == info.st_ino) {
      return lock;
    }
    close(lock.fd);
  }
}

FilePermissions PermissionsOfName(std::string_view name) {
  char path[kSignificantNameLength + 1];
  struct stat info;
  if (!MakePath(name, path) || lstat(path, &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return FilePermissions{};
  }
  return FilePermissions{true, static_cast<std::uint32_t>(info.st_mode & 07777),
                         static_cast<std::uint32_t>(info.st_gid)};
}

FileHandle CreateNewFileFor(std::string_view name, const FilePermissions& taken,
                            Site site) {
  char path[kSignificantNameLength + 1];
  if (!MakePath(name, path)) throw FileFailure(kFileNotFound, site, "", ENOENT);
  char dir[kSignificantNameLength + 2];
  DirectoryOf(path, dir);
  // A file that takes over a mode is private until it has it: its bytes
  // come only after.
  mode_t mode = taken.known ? 0600 : 0666;
  int fd = open(dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  bool unnamed = fd >= 0;
  // EOPNOTSUPP: the file system has no unnamed files; EISDIR, EINVAL: the
  // kernel does not know them.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    fd = CreateExclusively(path, mode);
  }
  if (fd < 0) throw OpenFailure(path, errno, site);
  FileHandle file;
  file.fd = fd;
  file.unnamed = unnamed;
  AssignText(file.name, path);
  if (taken.known) {
    // The group only where this user may give it; the mode then, since a
    // change of group may clear the set-id bits.
    [[maybe_unused]] int ignored =
        fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(taken.group));
    if (fchmod(fd, static_cast<mode_t>(taken.mode)) != 0) {
      int err = errno;
      close(fd);
      throw IoFailure(file, err, kWriting, site);
    }
  }
  return file;
}

void NameNewFile(FileHandle& file, Site site) {
  if (!file.unnamed) return;
  char path[kSignificantNameLength + 1];
  MakePath(file.name.view(), path);
  for (int attempt = 1; LinkDescriptor(file.fd, path) != 0; ++attempt) {
    if (errno != EEXIST || attempt == kCreateAttempts ||
        (unlink(path) != 0 && errno != ENOENT)) {
      throw IoFailure(file, errno, kWriting, site);
    }
  }
  file.unnamed = false;
}

void StartWriteback(const FileHandle& file) {
  // Not every file system has it (tmpfs ignores it, others refuse it).
  [[maybe_unused]] int result =
      sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void SyncFile(const FileHandle& file, Site site) {
  if (fsync(file.fd) != 0) throw IoFailure(file, errno, kWriting, site);
}

void SyncDirectoryOf(std::string_view name, Site site) {
  char dir[kSignificantNameLength + 2];
  DirectoryOf(name, dir);
  FileHandle directory = OpenWithFlags(dir, O_RDONLY | O_DIRECTORY, site);
  // Some file systems cannot sync a directory; the renames stand anyway.
  if (fsync(directory.fd) != 0 && errno != EINVAL) {
    throw IoFailure(directory, errno, kWriting, site);
  }
  CloseFile(directory, site);
}

void RenameFile(std::string_view from, std::string_view to, Site site) {
  char from_path[kSignificantNameLength + 1];
  char to_path[kSignificantNameLength + 1];
  if (!MakePath(from, from_path) || !MakePath(to, to_path)) {
    throw FileFailure(kFileNotFound, site, "", ENOENT);
  }
  if (rename(from_path, to_path) != 0) throw OpenFailure(to_path, errno, site);
}

void RemoveFile(std::string_view name) {
  char path[kSignificantNameLength + 1];
  if (MakePath(name, path)) unlink(path);
}

void RemoveExistingFile(std::string_view name, Site site) {
  char path[kSignificantNameLength + 1];
  if (!MakePath(name, path)) return;
  if (unlink(path) != 0 && errno != ENOENT)
    throw OpenFailure(path, errno, site);
}

bool NameExists(std::string_view name) {
  char path[kSignificantNameLength + 1];
  struct stat info;
  return MakePath(name, path) && lstat(path, &info) == 0;
}

bool NameIsRegularFile(std::string_view name) {
  char path[kSignificantNameLength + 1];
  struct stat info;
  return MakePath(name, path) && lstat(path, &info) == 0 &&
         S_ISREG(info.st_mode);
}

FileId IdOfName(std::string_view name) {
  char path[kSignificantNameLength + 1];
  struct stat info;
  if (!MakePath(name, path) || stat(path, &info) != 0) return FileId{};
  return IdOfStat(info);
}

FileId IdOfFile(const FileHandle& file) {
  return file.id.exists ? file.id : IdOfDescriptor(file.fd);
}

FileId IdOfDescriptor(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return FileId{};
  return IdOfStat(info);
}

bool SameFile(const FileId& a, const FileId& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

void* AllocateBlock(std::size_t size, Site site) {
  void* block = std::malloc(size);
  if (block == nullptr) throw RunTimeFailure(kHeapOverflow, site);
  return block;
}

void ReleaseBlock(void* block) { std::free(block); }

}  // namespace common
