// Test support: a console whose keyboard and screen are memory files, so
// that a pass can run in-process and its screen text be checked.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "common/console.h"
#include "tests/support/temp_files.h"

namespace test_support {

struct TestConsole {
  common::Console console;
  int key_fd = -1;
  int screen_fd = -1;
};

// Attaches a console that reads `keys` and writes to an empty screen; at
// the end of `keys` a line read ends as if Enter were pressed.
inline void OpenTestConsole(TestConsole& test, std::string_view keys = "") {
  test.key_fd = memfd_create("keys", 0);
  test.screen_fd = memfd_create("screen", 0);
  if (!keys.empty()) {
    [[maybe_unused]] ssize_t n = write(test.key_fd, keys.data(), keys.size());
  }
  lseek(test.key_fd, 0, SEEK_SET);
  common::AttachConsole(test.console, test.key_fd, test.screen_fd);
}

// Everything written to the screen so far.
inline std::string ScreenText(const TestConsole& test) {
  return ReadFromStart(test.screen_fd);
}

// Number of keys read so far.
inline off_t KeysRead(const TestConsole& test) {
  return lseek(test.key_fd, 0, SEEK_CUR);
}

inline void CloseTestConsole(TestConsole& test) {
  close(test.key_fd);
  close(test.screen_fd);
}

}  // namespace test_support
