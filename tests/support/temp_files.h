// Test support: temporary directories and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

// A new empty directory under the system's temporary directory, removed
// when the test process ends.
std::string MakeTempDir();

// A temporary directory, removed with everything in it at the end of the
// scope (made writable again first, for the read-only directory tests).
struct TempDirectory {
  std::string path = MakeTempDir();
  TempDirectory() = default;
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory();
  // The path of `name` in the directory.
  std::string File(const std::string& name) const { return path + "/" + name; }
};

// A temporary directory that is the current directory for the scope; the
// previous one is current again at its end.
struct EnteredDirectory {
  TempDirectory directory;
  std::filesystem::path previous;
  EnteredDirectory();
  EnteredDirectory(const EnteredDirectory&) = delete;
  EnteredDirectory& operator=(const EnteredDirectory&) = delete;
  ~EnteredDirectory();
};

// Writes `bytes` to the file `path`, replacing it.
void WriteFileBytes(const std::string& path, std::string_view bytes);

// The whole content of `path`; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// Everything the open file `fd` holds, read from its start whatever its
// offset (a memory file the test and a program wrote to).
std::string ReadFromStart(int fd);

// True when `path` exists.
bool FileExists(const std::string& path);

}  // namespace test_support
