#include "tests/support/temp_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace test_support {

namespace {

// Gives the owner every permission on `path` again (a test may have left
// its directory read-only) and removes it with everything in it.
void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path, ignored);
}

// The directories MakeTempDir made, removed when the test process ends.
// Only the process that made them removes them: a death test's child also
// runs the exit handlers, while its parent still uses the directories.
struct TempDirs {
  pid_t owner = 0;
  std::vector<std::string> paths;
};

TempDirs& MadeTempDirs() {
  static TempDirs* dirs = new TempDirs;  // outlives every other static
  return *dirs;
}

void RemoveTempDirs() {
  TempDirs& dirs = MadeTempDirs();
  if (getpid() != dirs.owner) return;
  for (const std::string& path : dirs.paths) {
    RemoveTree(path);
  }
}

}  // namespace

std::string MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base ? base : "/tmp") + "/dbtest.XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp");
  TempDirs& dirs = MadeTempDirs();
  if (dirs.owner != getpid()) {
    dirs.owner = getpid();
    dirs.paths.clear();
    std::atexit(RemoveTempDirs);
  }
  dirs.paths.emplace_back(buffer.data());
  return buffer.data();
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

std::string ReadFromStart(int fd) {
  std::string text;
  char buffer[65536];
  off_t at = 0;
  ssize_t n;
  while ((n = pread(fd, buffer, sizeof buffer, at)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

TempDirectory::~TempDirectory() { RemoveTree(path); }

EnteredDirectory::EnteredDirectory()
    : previous(std::filesystem::current_path()) {
  std::filesystem::current_path(directory.path);
}

EnteredDirectory::~EnteredDirectory() {
  std::filesystem::current_path(previous);
}

bool FileExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace test_support
