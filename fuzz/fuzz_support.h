// Support for the fuzz targets: the catch of a failure, a private working
// directory, and small file helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/run_error.h"

// Runs `body`; returns -1 when it returns, or the number (the exit code)
// of the Failure it throws: the target calls the code directly and catches
// the failure as main does, without a process per input.
template <typename Body>
int RunCaught(Body&& body) {
  try {
    body();
  } catch (const common::Failure& failure) {
    return failure.number;
  }
  return -1;
}

// Makes a fresh temporary directory the working directory, once per
// process (the programs use relative names); it is removed at exit.
void EnterFuzzDirectory();

// Replaces the file `name` by `bytes`; aborts on failure.
void PutFile(const std::string& name, std::string_view bytes);

// The whole content of the file `name` ("" when missing).
std::string GetFile(const std::string& name);

// Whether the file `name` exists.
bool HasFile(const std::string& name);

// Aborts with a message when `condition` is false: a finding.
#define FUZZ_CHECK(condition)                                      \
  do {                                                             \
    if (!(condition)) FuzzFailure(__FILE__, __LINE__, #condition); \
  } while (0)

[[noreturn]] void FuzzFailure(const char* file, int line, const char* what);

// Little-endian fields of the file formats.
inline std::uint16_t Le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) |
         (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) |
         (static_cast<std::uint32_t>(p[3]) << 24);
}
