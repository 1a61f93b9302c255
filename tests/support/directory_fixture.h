// Test support for end-to-end tests: a fresh directory per test, its files,
// and the descriptors a waiting program holds.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/temp_files.h"

namespace test_support {

// A fresh directory per test, removed afterwards (made writable again
// first, for the read-only directory tests), and the program run in it.
class DirectoryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (session_.pid > 0 && !session_.exited) FinishPty(session_, 2000);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Put(const std::string& name, std::string_view bytes) const {
    WriteFileBytes(Path(name), bytes);
  }
  std::string Get(const std::string& name) const {
    return ReadFileBytes(Path(name));
  }
  // The names in the directory, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Whether the screen ends with `tail`.
  bool ScreenEndsWith(std::string_view tail) const {
    const std::string& s = session_.screen;
    return s.size() >= tail.size() &&
           s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }

  TempDirectory directory_;
  const std::string& dir_ = directory_.path;
  PtySession session_;
};

// A script in `dir` that runs `program` with files limited to `blocks`
// of 512 bytes, so that a write past the limit stores what fits and the
// next one fails with EFBIG (the program ignores SIGXFSZ): a disk that
// fills up in the middle of a run. (exec keeps the terminal and the
// limit.)
inline std::string WithFileSizeLimit(const std::string& dir,
                                     const std::string& program, int blocks) {
  std::string script = dir + "/limited.sh";
  WriteFileBytes(script, "#!/bin/sh\nulimit -f " + std::to_string(blocks) +
                             "\nexec '" + program + "'\n");
  chmod(script.c_str(), 0755);
  return script;
}

// Reads `fd` slowly (a few hundred bytes a millisecond) until its other
// end is closed, stopping and continuing process `pid` all the while: the
// program's writes to a slow reader wait, and each SIGCONT (which the
// programs handle) cuts a waiting write short. Gives up after 30 s.
inline std::string ReadSlowlyWhileStopping(pid_t pid, int fd) {
  std::string got;
  for (int round = 0; round < 30000; ++round) {
    kill(pid, SIGSTOP);
    kill(pid, SIGCONT);
    pollfd wait = {fd, POLLIN, 0};
    if (poll(&wait, 1, 1) <= 0) continue;
    char bytes[300];
    ssize_t n = read(fd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EOF, or EIO from a pty whose slave is closed
    got.append(bytes, static_cast<std::size_t>(n));
    usleep(200);  // slow: the writer fills the buffer and waits
  }
  return got;
}

// Reads what the running program of `session` sends to `fd` as
// ReadSlowlyWhileStopping does, closes `fd`, and expects a clean end of the
// run, with nothing reported, and every byte of `expected` received.
inline void ExpectSlowReaderGetsAll(PtySession& session, int fd,
                                    const std::string& expected) {
  std::string received = ReadSlowlyWhileStopping(session.pid, fd);
  close(fd);
  EXPECT_EQ(FinishPty(session), 0) << session.out;
  EXPECT_EQ(session.out, "");
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
}

// One more than the highest descriptor process `pid` has open.
inline int DescriptorsInUse(pid_t pid) {
  int highest = -1;
  std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    highest = std::max(highest, std::stoi(entry.path().filename().string()));
  }
  return highest + 1;
}

}  // namespace test_support
