// The serial line over a real device: a pseudo-terminal configured by its path as a
// sysop would, its lock, its settings and its registers.
#include "line/serial_line.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string_view>

#include "core/door_state.h"
#include "core/failure.h"
#include "line/line_speed.h"
#include "platform/system_clock.h"
#include "setup/finish_setup.h"
#include "setup/line_choice.h"
#include "support/door_fixture.h"
#include "support/line_reading.h"

namespace zaq {
using test::carrier;
using test::controlRegister;
using test::failureOf;
using test::readAvailable;
using test::statusRegister;
using test::takeReceived;
namespace {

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

}  // namespace
}  // namespace zaq
