/*
 * Starts a door on a loopback port and plays the caller's side of its telnet line over a socket.
 * startListeningDoor writes a free port into DOOR.DEF and watches the kernel's table until the
 * door listens; a TelnetCaller then connects to that port. Each chunk read by receive is kept raw
 * and passed byte by byte to decode, a state machine that splits it into shown text and commands.
 * Only the two waits call receive, so the accessors show no more than the waits have read so far.
 */
#include "e2e/telnet_caller.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace zaq::e2e {

namespace {

constexpr unsigned char IAC = 255, SB = 250, SE = 240, WILL = 251, DONT = 254;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A port the kernel hands out as free; it is closed again for the door to take.
int freeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 leaves the choice to bind; getsockname then overwrites the address with the port
  // chosen.
  sockaddr_in address = loopback(0);
  socklen_t size = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("no free loopback port");
  close(fd);
  return ntohs(address.sin_port);
}

// Whether a socket listens on 127.0.0.1:port, from the kernel's table, so that
// finding out takes no connection (the door accepts only one).
bool listeningOn(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string row;
  std::getline(table, row);  // the heading
  while (std::getline(table, row)) {
    unsigned address = 0, localPort = 0, state = 0;
    // Starred fields are matched but not counted, so a complete row gives 3. The numbers read are
    // hexadecimal.
    if (std::sscanf(row.c_str(), " %*u: %8X:%4X %*8X:%*4X %2X", &address, &localPort, &state) != 3)
      continue;
    if (address == 0x0100007F && static_cast<int>(localPort) == port && state == 0x0A) return true;
  }
  return false;
}

}  // namespace

int startListeningDoor(const DoorDirectory& directory,
                       const std::function<std::string(const std::string& lineName)>& doorDef,
                       std::unique_ptr<DoorProcess>& door,
                       const std::vector<std::string>& arguments) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    int port = freeLoopbackPort();
    directory.write("DOOR.DEF", doorDef("TELNET:127.0.0.1:" + std::to_string(port)));
    // The new process is constructed before the assignment destroys the previous attempt's, which
    // has already ended by then.
    door = std::make_unique<DoorProcess>(directory, arguments);
    auto start = std::chrono::steady_clock::now();
    while (door->running() && secondsSince(start) < 5) {
      if (listeningOn(port)) return port;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (door->running()) return 0;  // still not listening after five seconds
    // The door could not take the port: another process got it first.
    std::filesystem::remove(directory.path() / "ERRORS.DOR");
  }
  return 0;
}

std::string telnetDoorDef(const std::string& lineName) { return doorDef("DOOR.SYS", lineName); }

int connectToLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  // Saved first, because close may overwrite errno.
  int error = errno;
  close(fd);
  // A descriptor is never negative, so the sign alone tells failure from success: a refused
  // connection gives -111 on Linux.
  return -error;
}

std::string iac(unsigned char verb) { return {static_cast<char>(IAC), static_cast<char>(verb)}; }

std::string iac(unsigned char verb, unsigned char option) {
  return iac(verb) + static_cast<char>(option);
}

TelnetCaller::TelnetCaller(int port) : fd_(connectToLoopback(port)) {
  if (fd_ < 0) throw std::runtime_error("cannot connect to the door");
}

TelnetCaller::~TelnetCaller() {
  if (fd_ >= 0) close(fd_);
}

void TelnetCaller::send(const std::string& wireBytes) {
  std::size_t done = 0;
  while (done < wireBytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error here; otherwise SIGPIPE
    // would end the whole test program. A short write only advances done.
    ssize_t put = ::send(fd_, wireBytes.data() + done, wireBytes.size() - done, MSG_NOSIGNAL);
    if (put <= 0) throw std::runtime_error("the door's end is closed");
    done += static_cast<std::size_t>(put);
  }
}

bool TelnetCaller::receive(double seconds) {
  if (ended_ || fd_ < 0) return false;
  pollfd ready{fd_, POLLIN, 0};
  // The extra millisecond rounds up: 0.0004 s left becomes 1 ms, not a zero time-out that would
  // make the waits spin.
  if (poll(&ready, 1, static_cast<int>(seconds * 1000) + 1) <= 0) return false;
  char buffer[4096];
  ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
  // Zero is an orderly end and a negative result an error such as a reset; both end the stream for
  // good, while a time-out above leaves ended_ false.
  if (got <= 0) {
    ended_ = true;
    return false;
  }
  wire_.append(buffer, static_cast<std::size_t>(got));
  // state_ outlives the call, so a command split between two reads is still decoded whole.
  for (ssize_t i = 0; i < got; ++i) decode(static_cast<unsigned char>(buffer[i]));
  return true;
}

// Separates data from commands: IAC IAC is one data byte 255; IAC WILL/WONT/DO/DONT
// takes one option byte; a subnegotiation runs from IAC SB to IAC SE.
void TelnetCaller::decode(unsigned char byte) {
  switch (state_) {
    case State::data:
      if (byte == IAC)
        state_ = State::command;
      else
        shown_ += static_cast<char>(byte);
      break;
    case State::command:
      if (byte == IAC) {
        shown_ += static_cast<char>(byte);
        state_ = State::data;
        break;
      }
      commands_ += iac(byte);
      // Verbs 251 to 254 wait for an option byte; any other verb but SB is complete here. IAC 251
      // 1 thus adds three bytes to commands_, IAC 249 two.
      state_ = byte == SB ? State::sub : byte >= WILL && byte <= DONT ? State::option : State::data;
      break;
    case State::option:
      commands_ += static_cast<char>(byte);
      state_ = State::data;
      break;
    case State::sub:
      commands_ += static_cast<char>(byte);
      if (byte == IAC) state_ = State::subCommand;
      break;
    case State::subCommand:
      commands_ += static_cast<char>(byte);
      // Only SE ends the subnegotiation. After IAC IAC it goes on, with both bytes kept in
      // commands_.
      state_ = byte == SE ? State::data : State::sub;
      break;
  }
}

bool TelnetCaller::waitFor(const std::string& text, double seconds) {
  auto start = std::chrono::steady_clock::now();
  std::size_t found;
  while ((found = shown_.find(text, consumed_)) == std::string::npos) {
    double left = seconds - secondsSince(start);
    if (left <= 0) return false;
    // A time-out goes round again and is caught by the time left. The end of the stream returns at
    // once, since the text read before it has already been searched.
    if (!receive(left) && ended_) return false;
  }
  consumed_ = found + text.size();
  return true;
}

bool TelnetCaller::waitForHangUp(double seconds) {
  auto start = std::chrono::steady_clock::now();
  while (!ended_) {
    double left = seconds - secondsSince(start);
    if (left <= 0) return false;
    receive(left);
  }
  return true;
}

void TelnetCaller::hangUp(bool reset) {
  if (reset) {
    linger abort{1, 0};  // closing then sends a reset instead of an orderly end
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  close(fd_);
  // Keeps the destructor from closing this number again, when it may belong to another file.
  fd_ = -1;
}

}  // namespace zaq::e2e
