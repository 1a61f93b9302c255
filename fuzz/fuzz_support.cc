/*
 * Gives a fuzz target a private working directory and whole-file reads and writes in it.
 * EnterFuzzDirectory must come first, since relative names resolve against the current directory.
 * Setup and write errors abort, as a broken check does, while a file that cannot be opened for
 * reading yields an empty string.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

void EnterFuzzDirectory() {
  static bool entered = false;
  if (entered) return;
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/dbtools-fuzz-XXXXXX";
  // mkdtemp fills in the X's inside pattern itself, so chdir gets the real name.
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    std::perror("fuzz working directory");
    std::abort();
  }
  entered = true;
  // Removed when the fuzzer ends normally; kept after a finding.
  static std::string directory = pattern;
  // atexit takes a plain function pointer, so the lambda cannot capture and needs the static path,
  // built before registration and thus destroyed after the handler runs.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  });
}

void PutFile(const std::string& name, std::string_view bytes) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::perror(name.c_str());
    std::abort();
  }
  std::size_t done = 0;
  // write may take only part: after 3 of 10 bytes, the next call sends 7 from offset 3.
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

std::string GetFile(const std::string& name) {
  std::string bytes;
  int fd = open(name.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

bool HasFile(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0;
}

void FuzzFailure(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::abort();
}
