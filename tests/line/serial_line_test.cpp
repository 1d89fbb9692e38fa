// The line over real descriptors: a pseudo-terminal configured by its path as a sysop
// would, the door's standard descriptors on pipes, the configuration texts, and the
// names of item 4 that open nothing.
#include "line/serial_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string_view>

#include "core/door_state.h"
#include "core/failure.h"
#include "line/line_speed.h"
#include "line/stdio_line.h"
#include "platform/system_clock.h"
#include "setup/finish_setup.h"
#include "setup/line_choice.h"
#include "support/door_fixture.h"

namespace zaq {
using test::failureOf;
namespace {

constexpr std::uint16_t statusRegister = 1022, controlRegister = 1020;

bool carrier(RemoteLink& line) {
  return (line.readIoPort(statusRegister) & modemStatusCarrier) != 0;
}

// Reads from fd until `count` bytes have come or nothing more comes for `quietMs`.
std::string readAvailable(int fd, std::size_t count, int quietMs = 2000) {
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

std::string takeReceived(RemoteLink& line, std::size_t count) {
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

std::string everyByte() {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
  return bytes;
}

class PseudoTerminalLine : public ::testing::Test {
 protected:
  void SetUp() override {
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master_, &slave, name, nullptr, nullptr), 0);
    slavePath_ = name;
    ::close(slave);  // the door opens it by its path
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
  }
  void hangUp() {
    ::close(master_);
    master_ = -1;
  }
  // The caller types keys; returns once they have reached the line's descriptor.
  void typeAndWait(RemoteLink& line, std::string_view keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    pollfd readable{line.receiveFd(), POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, 2000), 1);
  }

  int master_ = -1;
  std::string slavePath_;
};

TEST_F(PseudoTerminalLine, BytesPassUnchangedBothWaysWithoutEcho) {
  std::unique_ptr<RemoteLink> line = makeRemoteLink(parseLineName(slavePath_));
  EXPECT_TRUE(carrier(*line));  // asked before opening, as the sysop test does
  line->open(slavePath_ + ": 19200,N,8,1,CS,DS,CD");
  ASSERT_TRUE(line->isOpen());

  const std::string doorBytes = "HELLO\r\n\x1b[1;33mLF\n" + everyByte();
  line->send(doorBytes);
  EXPECT_EQ(readAvailable(master_, doorBytes.size()), doorBytes);

  const std::string callerBytes = "ab\rc\n\x03\x7f" + everyByte();
  ASSERT_EQ(write(master_, callerBytes.data(), callerBytes.size()),
            static_cast<ssize_t>(callerBytes.size()));
  EXPECT_EQ(takeReceived(*line, callerBytes.size()), callerBytes);
  EXPECT_EQ(readAvailable(master_, 1, 200), "");  // nothing echoed back
  EXPECT_TRUE(carrier(*line));
}

TEST_F(PseudoTerminalLine, ClosingTheFarEndIsCarrierLostAndSendingThenIsNoError) {
  std::unique_ptr<RemoteLink> line = makeRemoteLink(parseLineName(slavePath_));
  line->open(slavePath_ + ":2400,E,7,1,CS,DS,CD");
  line->send("still here\r");
  readAvailable(master_, 11);
  hangUp();
  EXPECT_FALSE(carrier(*line));
  EXPECT_NO_THROW(line->send("anyone?\r"));
  EXPECT_EQ(line->bytesWaiting(), 0);
}

// The carrier check looks at the far end at most once a millisecond. A hang-up just
// after a look shows as the next send fails, so that a bulletin stops within a line.
TEST_F(PseudoTerminalLine, AHangUpJustAfterALookShowsAtTheNextSend) {
  std::unique_ptr<RemoteLink> line = makeRemoteLink(parseLineName(slavePath_));
  line->open(slavePath_ + ":2400,N,8,1,CS,DS,CD");
  EXPECT_TRUE(carrier(*line));
  hangUp();
  line->send("HEADLINE\r\n");
  EXPECT_FALSE(carrier(*line));
}

// Between looks the check after an output takes the last look's answer without asking
// the line; whatever shows the caller gone (a send that fails, a read at the end of
// input) withdraws it, so the next check asks the line and sees the loss.
TEST_F(PseudoTerminalLine, ALookStandsUntilTheNextIsDueOrTheCallerIsSeenGone) {
  std::unique_ptr<RemoteLink> line = makeRemoteLink(parseLineName(slavePath_));
  EXPECT_FALSE(line->carrierSteadyAt(coarseMonotonicNs()));  // not open: always asked
  line->open(slavePath_ + ":2400,N,8,1,CS,DS,CD");
  EXPECT_FALSE(line->carrierSteadyAt(coarseMonotonicNs()));  // no look yet
  EXPECT_TRUE(carrier(*line));
  const std::int64_t lookedAt = coarseMonotonicNs();
  EXPECT_TRUE(line->carrierSteadyAt(lookedAt));
  EXPECT_FALSE(line->carrierSteadyAt(lookedAt + 1'000'000));  // a millisecond on: due
  hangUp();
  line->send("HEADLINE\r\n");
  EXPECT_FALSE(line->carrierSteadyAt(lookedAt));
  EXPECT_FALSE(carrier(*line));
}

TEST_F(PseudoTerminalLine, AReadThatFindsTheCallerGoneWithdrawsTheLastLook) {
  std::unique_ptr<RemoteLink> line = makeRemoteLink(parseLineName(slavePath_));
  line->open(slavePath_ + ":2400,N,8,1,CS,DS,CD");
  EXPECT_TRUE(carrier(*line));
  hangUp();
  line->receiveFdWoke();  // as a wait on the line wakes for the hang-up
  EXPECT_EQ(line->bytesWaiting(), 0);
  EXPECT_FALSE(line->carrierSteadyAt(coarseMonotonicNs()));
  EXPECT_FALSE(carrier(*line));
}

// A look reads the line: the keys it finds are the caller's next keys, in order.
TEST_F(PseudoTerminalLine, KeysReadByTheCarrierCheckAreKept) {
  std::unique_ptr<RemoteLink> line = makeRemoteLink(parseLineName(slavePath_));
  line->open(slavePath_ + ":2400,N,8,1,CS,DS,CD");
  ASSERT_NO_FATAL_FAILURE(typeAndWait(*line, "1\r"));
  EXPECT_TRUE(carrier(*line));
  EXPECT_EQ(takeReceived(*line, 2), "1\r");
  EXPECT_TRUE(carrier(*line));
}

// A wait for a key is one poll and one read: once a read has taken all the line had,
// the next is made only after a wait has woken.
TEST_F(PseudoTerminalLine, AfterTakingAllThereWasTheLineReadsAgainOnlyAfterAWait) {
  std::unique_ptr<RemoteLink> line = makeRemoteLink(parseLineName(slavePath_));
  line->open(slavePath_ + ":2400,N,8,1,CS,DS,CD");
  ASSERT_NO_FATAL_FAILURE(typeAndWait(*line, "a"));
  line->receiveFdWoke();
  ASSERT_EQ(line->bytesWaiting(), 1);
  EXPECT_EQ(line->receiveByte(), 'a');

  ASSERT_NO_FATAL_FAILURE(typeAndWait(*line, "b"));
  EXPECT_EQ(line->bytesWaiting(), 0);  // not read: the door has not waited yet
  line->receiveFdWoke();
  ASSERT_EQ(line->bytesWaiting(), 1);
  EXPECT_EQ(line->receiveByte(), 'b');
}

TEST_F(PseudoTerminalLine, SpeedsWithoutAConstantAreSetExactly) {
  for (int speed : {14400, 28800, 33600, 9600, 115200}) {
    SerialLine line(slavePath_);
    line.open("COM1:" + std::to_string(speed) + ",N,8,1,CS,DS,CD");
    EXPECT_EQ(line.speedSet(), speed);
    EXPECT_EQ(lineSpeed(master_), speed);  // the master reports the pseudo-terminal's settings
    line.close();
  }
}

TEST_F(PseudoTerminalLine, StalledDeviceIsDeviceTimeout) {
  SerialLine line(slavePath_, 300);
  line.open("COM1:19200,N,8,1,CS,DS,CD");
  const std::string lots(1 << 20, 'x');  // far more than the pseudo-terminal buffers
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(failureOf([&] { line.send(lots); }), code::DeviceTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// One program at a time on a port: a second line on the same device is refused, with
// its own failure code and a word on the sysop's screen, until the first has gone.
class LockedDevice : public test::DoorTest {};

TEST_F(LockedDevice, ASecondOpenerIsRefusedUntilTheFirstHasGone) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::close(slave);
  auto first = std::make_unique<SerialLine>(name);
  first->open(std::string(name) + ":19200,N,8,1");
  {
    // Opened by set-up, which shows what the line says on the sysop's screen.
    SerialLine second(name);
    platform.line = &second;
    nameTheLine(name);
    callerRecord.connectSpeed = "19200";
    callerRecord.eightBitLine = true;
    EXPECT_EQ(failureOf(openRemoteLink), code::LineInUse);
    platform.line = &line;
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(second.readIoPort(statusRegister) & modemStatusCarrier,
              0);  // nor is its carrier read
  }
  EXPECT_EQ(console.written, std::string(name) + " IS IN USE BY ANOTHER PROGRAM\n");
  first.reset();
  SerialLine third(name);
  EXPECT_NO_THROW(third.open(std::string(name) + ":19200,N,8,1"));
  third.close();
  ::close(master);
}

TEST(CallSettings, RawWithTheCallersFormatAndNoHangUpOnClose) {
  struct Case {
    LineSettings format;
    tcflag_t size;
    bool parity, odd, twoStopBits;
  };
  const Case cases[] = {
      {{19200, 'N', 8, 1}, CS8, false, false, false},
      {{2400, 'E', 7, 1}, CS7, true, false, false},
      {{9600, 'O', 7, 2}, CS7, true, true, true},
  };
  termios found{};
  found.c_iflag = ICRNL | IXON | IXOFF;
  found.c_oflag = OPOST | ONLCR;
  found.c_lflag = ECHO | ICANON | ISIG;
  found.c_cflag = CS8 | CREAD | HUPCL | CRTSCTS;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.format.parity) + std::to_string(c.format.dataBits));
    const termios call = callSettings(found, c.format);
    EXPECT_EQ(call.c_cflag & CSIZE, c.size);
    EXPECT_EQ((call.c_cflag & PARENB) != 0, c.parity);
    EXPECT_EQ((call.c_cflag & PARODD) != 0, c.odd);
    EXPECT_EQ((call.c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_EQ(call.c_cflag & (HUPCL | CRTSCTS), 0u);  // DTR stays up, no hardware flow control
    EXPECT_EQ(call.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(call.c_iflag & (ICRNL | IXON | IXOFF), 0u);
    EXPECT_EQ(call.c_oflag & OPOST, 0u);
    EXPECT_EQ(call.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(call.c_cc[VMIN], 1);
    EXPECT_EQ(call.c_cc[VTIME], 0);
  }
}

TEST_F(PseudoTerminalLine, ControlRegisterKeepsDtrAndCloseLeavesItOn) {
  std::unique_ptr<RemoteLink> line = makeRemoteLink(parseLineName(slavePath_));
  EXPECT_EQ(line->readIoPort(controlRegister) & modemControlDtr, modemControlDtr);
  line->open(slavePath_ + ":19200,N,8,1");
  line->writeIoPort(controlRegister, 0);
  EXPECT_EQ(line->readIoPort(controlRegister) & modemControlDtr, 0);
  line->writeIoPort(controlRegister, line->readIoPort(controlRegister) | modemControlDtr);
  line->close();
  EXPECT_FALSE(line->isOpen());
  // The hand-back after closing still reaches the register.
  EXPECT_EQ(line->readIoPort(controlRegister) & modemControlDtr, modemControlDtr);
  EXPECT_TRUE(carrier(*line));
}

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

TEST(LineNames, NamesOfNoUsableLineFailToOpenAndReadNoCarrier) {
  for (const char* name : {"COM0", "COM5", "com5", "", "LPT1", "/nonexistent/ttyS9"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<RemoteLink> line = makeRemoteLink(parseLineName(name));
    EXPECT_EQ(line->readIoPort(statusRegister) & modemStatusCarrier, 0);
    EXPECT_EQ(failureOf([&] { line->open(std::string(name) + ":19200,N,8,1,CS,DS,CD"); }),
              code::LineNotOpened);
    EXPECT_FALSE(line->isOpen());
    EXPECT_NO_THROW(line->send("nothing"));
  }
}

TEST(LineNames, SerialPortNamesInAnyCase) {
  for (const char* name : {"COM1", "com2", "Com3", "cOM4"})
    EXPECT_NE(dynamic_cast<SerialLine*>(makeRemoteLink(parseLineName(name)).get()), nullptr)
        << name;
  for (const char* name : {"COM0", "COM5", "COM12", "COMX"})
    EXPECT_EQ(dynamic_cast<SerialLine*>(makeRemoteLink(parseLineName(name)).get()), nullptr)
        << name;
}

TEST(LineSpec, ConfigurationTexts) {
  struct Case {
    const char* spec;
    std::optional<LineSettings> expected;
  };
  const Case cases[] = {
      {"COM1:19200,N,8,1,CS,DS,CD", LineSettings{19200, 'N', 8, 1}},
      {"COM2: 2400,E,7,1,CS,DS,CD", LineSettings{2400, 'E', 7, 1}},
      {"COM1:   14400,N,8,1,CS,DS,CD", LineSettings{14400, 'N', 8, 1}},
      {"/dev/ttyUSB0:115200,o,7,2", LineSettings{115200, 'O', 7, 2}},
      {"STDIO:9600", LineSettings{9600, 'N', 8, 1}},
      {"COM1:0,N,8,1,CS,DS,CD", std::nullopt},
      {"COM1:,N,8,1", std::nullopt},
      {"COM1:FAST,N,8,1", std::nullopt},
      {"COM1", std::nullopt},
      {"COM1:9600,X,8,1", std::nullopt},
      {"COM1:9600,N,9,1", std::nullopt},
      {"COM1:9600,N,8,3", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    std::optional<LineSettings> got = parseLineSpec(c.spec);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->speed, c.expected->speed);
    EXPECT_EQ(got->parity, c.expected->parity);
    EXPECT_EQ(got->dataBits, c.expected->dataBits);
    EXPECT_EQ(got->stopBits, c.expected->stopBits);
  }
}

}  // namespace
}  // namespace zaq
