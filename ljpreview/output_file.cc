#include "ljpreview/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "common/positioned_file.h"

namespace ljpreview {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

void Forget(PartialFiles& partial, const std::string& path) {
  auto& files = partial.paths;
  files.erase(std::remove(files.begin(), files.end(), path), files.end());
}

// The directory part of `path`: "." when it has none.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Gives the unnamed file its temporary name, from which it is renamed:
// the rename replaces an earlier file in one step, which a link cannot.
// A name left by a killed run of the same process number is taken over.
void NameUnnamedFile(OutputFile& file, PartialFiles& partial) {
  partial.paths.push_back(file.temp_path);
  int err = common::LinkUnnamedFile(file.fd, file.temp_path.c_str());
  if (err == EEXIST && unlink(file.temp_path.c_str()) == 0) {
    err = common::LinkUnnamedFile(file.fd, file.temp_path.c_str());
  }
  if (err != 0) throw PreviewFailure(file.path, common::ErrorText(err));
  file.unnamed = false;
}

bool Flush(OutputFile& file) {
  if (file.write_error == 0 && !file.buffer.empty()) {
    file.write_error =
        common::WriteAll(file.fd, file.buffer.data(), file.buffer.size());
  }
  file.buffer.clear();
  return file.write_error == 0;
}

}  // namespace

common::Failure PreviewFailure(std::string_view subject,
                               std::string_view message) {
  return common::MessageFailure(subject, message, kExitTrouble);
}

void RemovePartialFiles(const PartialFiles& partial) {
  for (const std::string& path : partial.paths) unlink(path.c_str());
}

void CreateOutputFile(OutputFile& file, const std::string& path,
                      const common::FileId& input, PartialFiles& partial) {
  file = OutputFile{};
  file.path = path;
  file.buffer.reserve(kBufferSize);
  if (path == "-") {
    file.path = "standard output";  // as its failures name it
    file.fd = 1;
    return;
  }
  struct stat st {};
  bool exists = stat(path.c_str(), &st) == 0;
  common::FileId output{exists, static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
  if (common::SameFile(output, input)) {
    throw PreviewFailure(path, "is the stream being read: not replaced");
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or FIFO (/dev/stdout, a pipe to a spooler) is written as it
    // is: renaming a file over it would replace the device.
    file.fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (file.fd < 0) throw PreviewFailure(path, common::ErrorText(errno));
    return;
  }
  file.temp_path = path + ".partial." + std::to_string(getpid());
  int err = common::CreateUnnamedFile(DirectoryOf(path), file.fd);
  if (err != 0) throw PreviewFailure(path, common::ErrorText(err));
  file.unnamed = file.fd >= 0;
  if (file.unnamed) return;
  file.fd = open(file.temp_path.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file.fd < 0) throw PreviewFailure(path, common::ErrorText(errno));
  partial.paths.push_back(file.temp_path);
}

bool WriteOutput(OutputFile& file, const void* bytes, std::size_t count) {
  if (file.write_error != 0) return false;
  if (file.buffer.size() + count > kBufferSize && !Flush(file)) return false;
  if (count >= kBufferSize) {
    file.write_error = common::WriteAll(file.fd, bytes, count);
    return file.write_error == 0;
  }
  file.buffer.append(static_cast<const char*>(bytes), count);
  return true;
}

void CommitOutputFile(OutputFile& file, PartialFiles& partial) {
  if (!Flush(file))
    throw PreviewFailure(file.path, common::ErrorText(file.write_error));
  if (file.fd == 1) return;  // the standard output stays open
  if (file.temp_path.empty()) {
    if (close(file.fd) != 0)
      throw PreviewFailure(file.path, common::ErrorText(errno));
    file.fd = -1;
    return;
  }
  if (file.unnamed) NameUnnamedFile(file, partial);
  if (close(file.fd) != 0) {
    throw PreviewFailure(file.path, common::ErrorText(errno));
  }
  file.fd = -1;
  if (rename(file.temp_path.c_str(), file.path.c_str()) != 0) {
    throw PreviewFailure(file.path, common::ErrorText(errno));
  }
  Forget(partial, file.temp_path);
}

}  // namespace ljpreview
