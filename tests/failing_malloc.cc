// Test support, preloaded into a program under test: the heap refuses one
// chosen block. FAILING_MALLOC_SIZE names the size of the block and
// FAILING_MALLOC_NTH which request of that size fails (1 for the first);
// every other request is served by the C library's own allocator.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

// Read at every request (getenv does not allocate, so it is safe here):
// the first requests come before the environment is set up.
long SettingOf(const char* name) {
  const char* text = std::getenv(name);
  return text == nullptr ? 0 : std::strtol(text, nullptr, 10);
}

long g_requests_seen = 0;

}  // namespace

extern "C" void* malloc(std::size_t size) {
  const long failing_size = SettingOf("FAILING_MALLOC_SIZE");
  const long failing_nth = SettingOf("FAILING_MALLOC_NTH");
  if (failing_size > 0 && size == static_cast<std::size_t>(failing_size) &&
      ++g_requests_seen == (failing_nth > 0 ? failing_nth : 1)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
