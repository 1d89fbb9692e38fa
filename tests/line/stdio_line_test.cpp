// The STDIO line on real descriptors: the door's standard descriptors on pipes, as a
// BBS hands a native door its caller, and one socket for both ways.
#include "line/stdio_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "core/line_name.h"
#include "setup/line_choice.h"
#include "support/door_fixture.h"
#include "support/line_reading.h"

namespace zaq {
using test::carrier;
using test::failureOf;
using test::readAvailable;
using test::takeReceived;
namespace {

// The door's own descriptors 0 and 1 on pipes, as a BBS hands a native door its caller.
TEST(StdioLine, UsesTheStandardDescriptorsAndSeesTheCallerGo) {
  std::signal(SIGPIPE, SIG_IGN);  // as the door's main does: a caller gone is EPIPE
  int toDoor[2], fromDoor[2];
  ASSERT_EQ(pipe(toDoor), 0);
  ASSERT_EQ(pipe(fromDoor), 0);
  int savedIn = dup(STDIN_FILENO), savedOut = dup(STDOUT_FILENO);
  fflush(stdout);
  dup2(toDoor[0], STDIN_FILENO);
  dup2(fromDoor[1], STDOUT_FILENO);
  ::close(toDoor[0]);
  ::close(fromDoor[1]);

  std::string received, sent;
  bool carrierWhileThere = false, carrierAfterHangUp = true;
  int sendAfterHangUpFailure = -1;
  {
    std::unique_ptr<RemoteLink> line = makeRemoteLink(parseLineName("STDIO"));
    line->open("STDIO:38400,N,8,1,CS,DS,CD");
    carrierWhileThere = carrier(*line);
    line->send("hi\r\n");
    sent = readAvailable(fromDoor[0], 4);
    ssize_t ignored = write(toDoor[1], "key\r", 4);
    (void)ignored;
    received = takeReceived(*line, 4);
    ::close(fromDoor[0]);  // the caller's side goes away
    sendAfterHangUpFailure = failureOf([&] { line->send("bye\r"); });
    carrierAfterHangUp = carrier(*line);
    line->close();
  }
  dup2(savedIn, STDIN_FILENO);
  dup2(savedOut, STDOUT_FILENO);
  ::close(savedIn);
  ::close(savedOut);
  ::close(toDoor[1]);

  EXPECT_TRUE(carrierWhileThere);
  EXPECT_EQ(sent, "hi\r\n");
  EXPECT_EQ(received, "key\r");
  EXPECT_EQ(sendAfterHangUpFailure, 0);
  EXPECT_FALSE(carrierAfterHangUp);
  EXPECT_EQ(fcntl(STDOUT_FILENO, F_GETFL) & O_NONBLOCK, 0);  // flags given back on close
}

// Input and output on one open file (a socket the host passed as both): its flags
// are given back as the host had them, and the descriptor stays open.
TEST(StdioLine, OneDescriptorForBothWaysGetsItsFlagsBack) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  const int hostsFlags = fcntl(ends[0], F_GETFL);
  {
    StdioLine line(ends[0], ends[0]);
    line.open("SOCKET:19200,N,8,1");
    EXPECT_NE(fcntl(ends[0], F_GETFL) & O_NONBLOCK, 0);
    line.send("ok");
    EXPECT_EQ(readAvailable(ends[1], 2), "ok");
    line.close();
  }
  EXPECT_EQ(fcntl(ends[0], F_GETFL), hostsFlags);
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace zaq
