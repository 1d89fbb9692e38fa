// SOCKET:N over descriptors of this process: a connected socket is a telnet line
// whose socket flags are the host's again after closing, a terminal a serial line in
// raw mode at the caller's speed, and anything else a line that fails to open and says why.
#include "line/inherited_line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "core/door_state.h"
#include "core/failure.h"
#include "setup/finish_setup.h"
#include "support/door_fixture.h"

namespace zaq::test {
namespace {

using InheritedLineTest = DoorTest;

std::string readAvailable(int fd) {
  std::string got;
  char buffer[256];
  pollfd ready{fd, POLLIN, 0};
  while (poll(&ready, 1, 200) > 0) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

TEST_F(InheritedLineTest, ADescriptorThatCannotServeFailsToOpenSayingWhy) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  int unconnected = socket(AF_INET, SOCK_STREAM, 0);
  int datagram = socket(AF_INET, SOCK_DGRAM, 0);
  struct Case {
    std::string line, reason;
  } cases[] = {
      {"SOCKET:", "line SOCKET:: \"\" is not a descriptor number"},
      {"SOCKET:x1", "line SOCKET:x1: \"x1\" is not a descriptor number"},
      {"SOCKET:999", "line SOCKET:999: descriptor 999 is not open"},
      {"SOCKET:" + std::to_string(pipeEnds[0]), "line SOCKET:" + std::to_string(pipeEnds[0]) +
                                                    ": descriptor " + std::to_string(pipeEnds[0]) +
                                                    " is a pipe, neither a socket nor a terminal"},
      {"SOCKET:" + std::to_string(unconnected), "line SOCKET:" + std::to_string(unconnected) +
                                                    ": descriptor " + std::to_string(unconnected) +
                                                    " is a socket that is not connected"},
      {"SOCKET:" + std::to_string(datagram), "line SOCKET:" + std::to_string(datagram) +
                                                 ": descriptor " + std::to_string(datagram) +
                                                 " is a socket, but not a stream socket"},
  };
  callerRecord.connectSpeed = "38400";
  callerRecord.eightBitLine = true;
  for (const Case& c : cases) {
    console.written.clear();
    std::unique_ptr<RemoteLink> failing = makeInheritedLine(parseLineName(c.line));
    EXPECT_EQ(failing->readIoPort(766), 0) << c.line;  // no carrier
    // Set-up opens it at "SOCKET:N:38400,N,8,1,CS,DS,CD" and shows why it failed.
    platform.line = failing.get();
    nameTheLine(c.line);
    EXPECT_EQ(failureOf(openRemoteLink), code::LineNotOpened) << c.line;
    EXPECT_EQ(console.written, c.reason + "\n");
  }
  platform.line = &line;
  for (int fd : {pipeEnds[0], pipeEnds[1], unconnected, datagram}) close(fd);
}

TEST_F(InheritedLineTest, AConnectedSocketIsATelnetLineAndGetsItsFlagsBack) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  int hostsCopy = dup(ends[0]);  // the host's descriptor of the same socket
  std::string name = "SOCKET:" + std::to_string(ends[0]);
  std::unique_ptr<RemoteLink> line = makeInheritedLine(parseLineName(name));
  EXPECT_EQ(line->readIoPort(766) & 0x80, 0x80);  // the caller is there before the line opens

  line->open(name + ": 38400,N,8,1,CS,DS,CD");
  EXPECT_NE(fcntl(hostsCopy, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(readAvailable(ends[1]),
            "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f");  // WILL ECHO, WILL SGA, DO NAWS
  line->send(
      "A\xff"
      "B");
  EXPECT_EQ(readAvailable(ends[1]),
            "A\xff\xff"
            "B");
  ASSERT_EQ(write(ends[1], "\xff\xf1x", 3), 3);  // a NOP, then a key
  poll(nullptr, 0, 50);
  ASSERT_EQ(line->bytesWaiting(), 1);
  EXPECT_EQ(line->receiveByte(), 'x');
  // That read took all there was: the next key is read once the door has waited.
  ASSERT_EQ(write(ends[1], "y", 1), 1);
  pollfd input{line->receiveFd(), POLLIN, 0};
  ASSERT_EQ(poll(&input, 1, 2000), 1);
  line->receiveFdWoke();
  ASSERT_EQ(line->bytesWaiting(), 1);
  EXPECT_EQ(line->receiveByte(), 'y');

  close(ends[1]);  // the caller hangs up
  EXPECT_EQ(line->readIoPort(766) & 0x80, 0);
  line->close();
  EXPECT_EQ(fcntl(hostsCopy, F_GETFL) & O_NONBLOCK, 0);  // as the host had it
  close(hostsCopy);
}

TEST_F(InheritedLineTest, ATerminalIsASerialLineAtTheCallersSpeed) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::string name = "SOCKET:" + std::to_string(slave);
  std::unique_ptr<RemoteLink> line = makeInheritedLine(parseLineName(name));
  line->open(name + ":9600,E,7,1,CS,DS,CD");
  termios mode{};
  tcgetattr(slave, &mode);
  // A pseudo-terminal keeps no parity or character size; the raw mode and speed show
  // the line configured it.
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(cfgetospeed(&mode), B9600);
  line->send("hi");
  EXPECT_EQ(readAvailable(master), "hi");
  ASSERT_EQ(write(master, "k", 1), 1);
  poll(nullptr, 0, 50);
  EXPECT_EQ(line->bytesWaiting(), 1);
  line->close();
  EXPECT_EQ(fcntl(slave, F_GETFD), 0);  // left open: the descriptor is the host's
  close(master);
  close(slave);
}

}  // namespace
}  // namespace zaq::test
