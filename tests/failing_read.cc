// Test support, preloaded into a program under test: one read(2) fails
// with EIO, as a disk's bad sector makes it. FAILING_READ_SIZE names the
// size asked for and FAILING_READ_NTH which read of that size fails (1 for
// the first); every other read is the system's own.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace {

long SettingOf(const char* name) {
  const char* text = std::getenv(name);
  return text == nullptr ? 0 : std::strtol(text, nullptr, 10);
}

long g_reads_seen = 0;

}  // namespace

extern "C" ssize_t read(int fd, void* bytes, std::size_t count) {
  const long failing_size = SettingOf("FAILING_READ_SIZE");
  const long failing_nth = SettingOf("FAILING_READ_NTH");
  if (failing_size > 0 && count == static_cast<std::size_t>(failing_size) &&
      ++g_reads_seen == (failing_nth > 0 ? failing_nth : 1)) {
    errno = EIO;
    return -1;
  }
  return syscall(SYS_read, fd, bytes, count);
}
