// Support for the fuzz targets: a trap for exit(), a private working
// directory, and small file helpers.
//
// The programs end a run by calling exit() (the run-time error report, a
// refused record, dbfind's Fail). A fuzz target that runs a pass which may
// end that way arms the trap: the targets are linked with -Wl,--wrap=exit,
// so the call lands in __wrap_exit, which jumps back into the target
// instead of ending the fuzzer. Forking per input would be far too slow.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct ExitTrap {
  std::jmp_buf where;
  bool armed = false;
  int code = 0;
};

extern ExitTrap g_exit_trap;

// Runs `body`; returns -1 when it returns, or the exit code it ended with.
// Frames between here and exit() are abandoned, so `body` must keep its
// heap-owning state outside them.
#define RUN_TRAPPED(result, body)                 \
  do {                                            \
    if (setjmp(g_exit_trap.where) == 0) {         \
      g_exit_trap.armed = true;                   \
      body;                                       \
      g_exit_trap.armed = false;                  \
      (result) = -1;                              \
    } else {                                      \
      g_exit_trap.armed = false;                  \
      (result) = g_exit_trap.code;                \
    }                                             \
  } while (0)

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
#define FUZZ_CHECK(condition)                                       \
  do {                                                              \
    if (!(condition)) FuzzFailure(__FILE__, __LINE__, #condition);  \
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
