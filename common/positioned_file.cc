/*
 * Opens, reads, maps, writes and names files through POSIX descriptors, handing failures back as
 * values that ErrorText turns into text. OpenPositionedFile fills the PositionedFile that ReadAt
 * and MapFile then use. ReadAt and WriteAt pass explicit offsets, so the descriptor's own position
 * plays no part, whereas WriteAll writes where the descriptor stands. A file from
 * CreateUnnamedFile must still be open when LinkUnnamedFile names it.
 */
#include "common/positioned_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace common {

int OpenPositionedFile(const std::string& name, PositionedFile& file) {
  file.fd = -1;
  // c_str() would end at the embedded NUL, and open would be given a shorter, different name.
  if (name.find('\0') != std::string::npos) return ENOENT;
  int fd;
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  do {
    fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    int err = errno;
    close(fd);
    return err;
  }
  // The type is taken from the open descriptor, not the name, so it describes the very file that
  // will be read.
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFile;
  }
  file.fd = fd;
  file.size = static_cast<std::uint64_t>(info.st_size);
  file.modified_ns =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
      info.st_mtim.tv_nsec;
  return 0;
}

int ReadAt(PositionedFile file, std::uint64_t offset, void* bytes,
           std::size_t count, std::size_t& done) {
  done = 0;
  // A short read is resumed: if 60 of 100 bytes arrive, the next pread asks for 40 at offset + 60.
  // On an error, `done` still counts the bytes read before it.
  while (done < count) {
    ssize_t n = pread(file.fd, static_cast<char*>(bytes) + done, count - done,
                      static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int MapFile(const PositionedFile& file, std::size_t size, MappedFile& map) {
  map = MappedFile{};
  // mmap refuses a length of 0, so an empty file counts as mapped with null bytes, and UnmapFile
  // then skips munmap.
  if (size != 0) {
    void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd, 0);
    if (bytes == MAP_FAILED) return errno;
    map.bytes = static_cast<const std::uint8_t*>(bytes);
  }
  map.size = size;
  map.mapped = true;
  return 0;
}

void UnmapFile(MappedFile& map) {
  if (map.bytes != nullptr) {
    munmap(const_cast<std::uint8_t*>(map.bytes), map.size);
  }
  map = MappedFile{};
}

int OpenScratchFile(PositionedFile& file) {
  file.fd = -1;
  // WriteAt takes the struct by value, so this stays 0 unless the caller keeps it up to date.
  file.size = 0;
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = "/tmp";
  int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
    // A file system without unnamed files: a named one, removed at once.
    std::string name = std::string(dir) + "/dbtools.XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
  }
  if (fd < 0) return errno;
  file.fd = fd;
  return 0;
}

int CreateUnnamedFile(const std::string& directory, int& fd) {
  fd = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) return 0;
  // EOPNOTSUPP: the file system has no unnamed files; EISDIR, EINVAL: the
  // kernel does not know them.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return 0;
  return errno;
}

int LinkUnnamedFile(int fd, const char* path) {
  // Through /proc for any user, else by the descriptor itself (which needs
  // privilege).
  char proc_path[40];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  // The /proc entry is a symbolic link; without AT_SYMLINK_FOLLOW, linkat would try to link that
  // entry instead of the file.
  if (linkat(AT_FDCWD, proc_path, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) {
    return 0;
  }
  int err = errno;
  // ENOENT can also mean that a directory in `path` is missing, so the second way is tried only
  // when /proc/self/fd itself cannot be reached.
  if (err != ENOENT || access("/proc/self/fd", F_OK) == 0) return err;
  return linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0 ? 0 : errno;
}

int WriteAt(PositionedFile file, std::uint64_t offset, const void* bytes,
            std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = pwrite(file.fd, static_cast<const char*>(bytes) + done,
                       count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

void ClosePositionedFile(PositionedFile& file) {
  if (file.fd >= 0) close(file.fd);  // read-only: nothing can be lost
  file.fd = -1;
}

int WriteAll(int fd, const void* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = write(fd, static_cast<const char*>(bytes) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

std::string ErrorText(int err) {
  if (err == kNotRegularFile) return "not a regular file";
  return std::strerror(err);
}

}  // namespace common
