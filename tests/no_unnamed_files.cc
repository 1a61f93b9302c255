// Test support, preloaded into a program under test: a file system without
// unnamed files. Every open with O_TMPFILE fails with EOPNOTSUPP, as on
// such a file system, so that the program takes its way with named
// temporaries; each refusal appends a line to the file NO_UNNAMED_FILES_LOG
// names, so that a test can tell the way was taken. Every other open goes
// to the kernel as it is.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace {

// Refuses an unnamed file, or opens `path` relative to `dir`.
int OpenOrRefuse(int dir, const char* path, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    if (const char* log = std::getenv("NO_UNNAMED_FILES_LOG")) {
      long fd = syscall(SYS_openat, AT_FDCWD, log,
                        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      if (fd >= 0) {
        [[maybe_unused]] long n = syscall(SYS_write, fd, "refused\n", 8);
        syscall(SYS_close, fd);
      }
    }
    errno = EOPNOTSUPP;
    return -1;
  }
  return static_cast<int>(syscall(SYS_openat, dir, path, flags, mode));
}

// The mode argument, present when the flags need one.
mode_t ModeOf(int flags, va_list args) {
  bool needs_mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  return needs_mode ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenOrRefuse(AT_FDCWD, path, flags, mode);
}

// The 64-bit names are the same calls on a 64-bit system.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenOrRefuse(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...)
    __attribute__((alias("openat")));

// The checked forms that fortified callers use when the flags need no
// mode.
int __open_2(const char* path, int flags) {
  return OpenOrRefuse(AT_FDCWD, path, flags, 0);
}

int __open64_2(const char* path, int flags) __attribute__((alias("__open_2")));

}  // extern "C"
