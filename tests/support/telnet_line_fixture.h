// The fixture of the telnet line's tests and of set-up's wait for a telnet caller: a
// raw-socket caller in the same process, on a loopback port the test listens on itself.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/door_state.h"
#include "core/line_name.h"
#include "line/telnet_line.h"
#include "platform/system_clock.h"
#include "platform/time_of_day.h"
#include "support/door_fixture.h"

namespace zaq::test {

using namespace std::chrono_literals;

// A non-blocking socket listening on 127.0.0.1 at a port the kernel picks (port 0),
// handed to the wait for a caller: no port is guessed free. The port goes to `port`.
inline int listenOnLoopback(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("cannot listen on loopback");
  port = ntohs(address.sin_port);
  return fd;
}

// One connection attempt to 127.0.0.1:port; the socket, or -errno.
inline int connectTo(int port, int receiveBuffer = 0) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (receiveBuffer > 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  int error = errno;
  close(fd);
  return -error;
}

inline const std::string offeredNegotiation =
    "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f";  // IAC WILL ECHO, IAC WILL SGA, IAC DO NAWS
inline const std::string offerAnswers = "\xff\xfd\x01\xff\xfd\x03";  // IAC DO ECHO, IAC DO SGA

// The line waits for its caller on real sockets, so it runs on the real clock.
class TelnetLineTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    platform.clock = &realClock;
    startClockDays();
    doorConfig.inactivityMinutesText = "5";
  }
  void TearDown() override {
    if (caller >= 0) close(caller);
    DoorTest::TearDown();
  }

  // A caller's connection to the line's port, tried for up to 5 s; -1, with the door's
  // wait ended by an end signal, when none could be made.
  int connectAsCaller(int receiveBuffer = 0) {
    for (int attempt = 0; attempt < 500; ++attempt) {
      int fd = connectTo(port, receiveBuffer);
      if (fd >= 0) return fd;
      std::this_thread::sleep_for(10ms);
    }
    endSignal = 1;
    return -1;
  }

  // Opens the line on a free port while a caller connects to it and answers the
  // door's offers as a telnet client does (giving up after 5 s, which ends the wait
  // instead of hanging the test).
  void openWithCaller(int receiveBuffer = 0) {
    const int listening = listenOnLoopback(port);
    telnet = std::make_unique<TelnetLine>(300);
    {
      std::jthread callerSide([&] {
        caller = connectAsCaller(receiveBuffer);
        if (caller >= 0) ::send(caller, offerAnswers.data(), offerAnswers.size(), MSG_NOSIGNAL);
      });
      waitForTelnetCaller(address(), listening, *telnet);
      telnet->open("TELNET:" + std::to_string(port) + ": 19200,N,8,1,CS,DS,CD");
    }  // the caller's side joined, also when the wait throws
    ASSERT_TRUE(telnet->isOpen());
  }

  void callerSends(const std::string& bytes) {
    ASSERT_EQ(::send(caller, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  // What the caller receives until `count` bytes have come or 2 s pass.
  std::string callerReceives(std::size_t count) {
    std::string got;
    auto giveUpAt = std::chrono::steady_clock::now() + 2s;
    while (got.size() < count && std::chrono::steady_clock::now() < giveUpAt) {
      pollfd readable{caller, POLLIN, 0};
      if (poll(&readable, 1, 50) <= 0) continue;
      char buffer[4096];
      ssize_t n = recv(caller, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  // The keys the door takes once `count` have arrived (or 2 s have passed).
  std::string doorKeys(std::size_t count) {
    auto giveUpAt = std::chrono::steady_clock::now() + 2s;
    while (telnet->bytesWaiting() < static_cast<int>(count) &&
           std::chrono::steady_clock::now() < giveUpAt)
      waitAsTheDoorDoes();
    std::string keys;
    while (telnet->bytesWaiting() > 0) keys.push_back(static_cast<char>(telnet->receiveByte()));
    return keys;
  }

  // On the line's descriptor, then telling the line so.
  void waitAsTheDoorDoes() {
    pollfd input{telnet->receiveFd(), POLLIN, 0};
    poll(&input, 1, 5);
    telnet->receiveFdWoke();
  }

  bool carrier() { return (telnet->readIoPort(1022) & modemStatusCarrier) != 0; }

  // The line name of the port listened on, as set-up's wait takes it.
  LineName address() const { return parseLineName("TELNET:127.0.0.1:" + std::to_string(port)); }

  SystemClock realClock;
  int port = 0;
  std::atomic<int> caller{-1};
  std::unique_ptr<TelnetLine> telnet;
};

}  // namespace zaq::test
