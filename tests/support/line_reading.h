// Reading what a real line sends and receives, for the tests on real descriptors:
// the bytes that come out of a descriptor, the bytes a line has received, and its
// carrier as the status register shows it.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/remote_link.h"

namespace zaq::test {

inline constexpr std::uint16_t statusRegister = 1022, controlRegister = 1020;

inline bool carrier(RemoteLink& line) {
  return (line.readIoPort(statusRegister) & modemStatusCarrier) != 0;
}

// Reads from fd until `count` bytes have come or nothing more comes for `quietMs`.
inline std::string readAvailable(int fd, std::size_t count, int quietMs = 2000) {
  std::string got;
  while (got.size() < count) {
    pollfd readable{fd, POLLIN, 0};
    if (poll(&readable, 1, quietMs) <= 0 || !(readable.revents & POLLIN)) break;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

inline std::string takeReceived(RemoteLink& line, std::size_t count) {
  std::string got;
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (got.size() < count && std::chrono::steady_clock::now() < giveUp) {
    if (line.bytesWaiting() == 0) {
      pollfd readable{line.receiveFd(), POLLIN, 0};
      poll(&readable, 1, 100);
      line.receiveFdWoke();
      continue;
    }
    got.push_back(static_cast<char>(line.receiveByte()));
  }
  return got;
}

}  // namespace zaq::test
