// Test support: a printer whose writes are kept apart, one string per
// write(2), by making it one end of a SOCK_SEQPACKET socket pair.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ljprint/printer.h"

namespace test_support {

struct PrinterCapture {
  ljprint::PrinterStream printer;
  int read_fd = -1;
  std::thread reader;
  std::vector<std::string> writes;
};

// Connects `capture.printer` to a reader that collects every write.
inline void StartCapture(PrinterCapture& capture) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) {
    throw std::runtime_error("socketpair");
  }
  capture.printer.fd = fds[0];
  capture.read_fd = fds[1];
  // Read while the writes happen, so that no socket buffer limit matters.
  capture.reader = std::thread([&capture] {
    char buffer[4096];
    for (;;) {
      ssize_t n = recv(capture.read_fd, buffer, sizeof buffer, MSG_TRUNC);
      if (n <= 0) break;
      if (static_cast<std::size_t>(n) > sizeof buffer) {
        // A copy of a string, not of the literal: GCC 12 with LTO warns
        // wrongly about the literal's copy here.
        static const std::string kTooLong = "<write too long for the capture>";
        capture.writes.push_back(kTooLong);
      } else {
        capture.writes.emplace_back(buffer, static_cast<std::size_t>(n));
      }
    }
  });
}

// Closes the printer and returns the writes received, in order.
inline std::vector<std::string> FinishCapture(PrinterCapture& capture) {
  close(capture.printer.fd);
  capture.printer.fd = -1;
  capture.reader.join();
  close(capture.read_fd);
  capture.read_fd = -1;
  return capture.writes;
}

}  // namespace test_support
