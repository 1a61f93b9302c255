#include "common/temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "common/files.h"

namespace common {

namespace {

// The names as C strings. A name is complete before the count includes
// it, so a handler never sees half a name. Like the terminal modes, the
// list is needed by every way out, signal handlers included.
char g_names[kMaxTemporaryFiles][kSignificantNameLength + 1];
volatile sig_atomic_t g_count = 0;

}  // namespace

void AddTemporaryFile(std::string_view name) {
  if (g_count >= kMaxTemporaryFiles) return;
  std::size_t n = name.size() < kSignificantNameLength ? name.size()
                                                       : kSignificantNameLength;
  std::memcpy(g_names[g_count], name.data(), n);
  g_names[g_count][n] = '\0';
  g_count = g_count + 1;
}

void ForgetTemporaryFiles() { g_count = 0; }

int CountTemporaryFiles() { return g_count; }

void ForgetTemporaryFilesAfter(int count) {
  if (count < g_count) g_count = count;
}

void RemoveTemporaryFiles() {
  // The count drops before each removal, so a handler that interrupts this
  // one never removes a file twice.
  while (g_count > 0) {
    g_count = g_count - 1;
    unlink(g_names[g_count]);
  }
}

}  // namespace common
