// The telnet line against a raw-socket caller in the same process: the negotiation
// it offers, what reaches the door as keys, the bytes on the wire and decoded by a
// telnet client, carrier, the one-caller rule, the send time-out and the wait's end
// on Ctrl-C.
#include "line/telnet_line.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/door_state.h"
#include "core/failure.h"
#include "line/descriptor_io.h"
#include "platform/end_signals.h"
#include "platform/system_clock.h"
#include "platform/time_of_day.h"
#include "setup/telnet_wait.h"
#include "support/door_fixture.h"
#include "support/telnet_client.h"

namespace zaq::test {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// A non-blocking socket listening on 127.0.0.1 at a port the kernel picks (port 0),
// handed to the wait for a caller: no port is guessed free. The port goes to `port`.
int listenOnLoopback(int& port) {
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
int connectTo(int port, int receiveBuffer = 0) {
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

const std::string offeredNegotiation = "\xff\xfb\x01\xff\xfb\x03";  // IAC WILL ECHO, IAC WILL SGA
const std::string offerAnswers = "\xff\xfd\x01\xff\xfd\x03";        // IAC DO ECHO, IAC DO SGA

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

  // Opens the line on a free port while a caller connects to it and answers the
  // door's offers as a telnet client does (giving up after 5 s, which ends the wait
  // instead of hanging the test).
  void openWithCaller(int receiveBuffer = 0) {
    const int listening = listenOnLoopback(port);
    telnet = std::make_unique<TelnetLine>(300);
    {
      std::jthread callerSide([&] {
        for (int attempt = 0; attempt < 500 && caller < 0; ++attempt) {
          int fd = connectTo(port, receiveBuffer);
          if (fd >= 0)
            caller = fd;
          else
            std::this_thread::sleep_for(10ms);
        }
        if (caller < 0)
          endSignal = 1;
        else
          ::send(caller, offerAnswers.data(), offerAnswers.size(), MSG_NOSIGNAL);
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

TEST_F(TelnetLineTest, OffersEchoAndSuppressGoAheadAndKeepsProtocolOutOfTheKeys) {
  openWithCaller();
  EXPECT_EQ(callerReceives(offeredNegotiation.size()), offeredNegotiation);

  // What a Linux telnet client sends on connecting, answers to the offer, and the
  // subnegotiations of terminal type, window size and environment, then "C" and Enter.
  std::string protocol =
      "\xff\xfb\x18\xff\xfb\x1f\xff\xfb\x27\xff\xfd\x18"  // WILL TTYPE, NAWS, NEW-ENVIRON; DO TTYPE
      "\xff\xfd\x01\xff\xfd\x03\xff\xfd\x00\xff\xfb\x00"  // DO ECHO, SGA, BINARY; WILL BINARY
      "\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"              // SB NAWS 80x24 SE
      "\xff\xfa\x18\x00"
      "ANSI\xff\xf0"  // SB TTYPE IS ANSI SE
      "\xff\xfa\x27\x00\x00"
      "USER\x01"
      "sysop\xff\xf0"       // SB NEW-ENVIRON IS VAR USER VALUE sysop SE
      "\xff\xf6\xff\xf1"s;  // AYT, NOP
  callerSends(protocol + "C\r\n");
  EXPECT_EQ(doorKeys(2), "C\r");

  // The answers: DONT for the caller's offers, WONT TTYPE, BINARY taken both ways
  // (DO ECHO and DO SGA only confirm what was offered).
  const std::string answers =
      "\xff\xfe\x18\xff\xfe\x1f\xff\xfe\x27\xff\xfc\x18\xff\xfb\x00\xff\xfd\x00"s;
  EXPECT_EQ(callerReceives(answers.size()), answers);
}

// COMPRESS2 was never agreed: its start is dropped before libtelnet sees it, so what
// follows is read as the plain bytes it is, not inflated; and an offer of it, like any
// option the door does not support, is refused.
TEST_F(TelnetLineTest, CompressionThatWasNotAgreedNeverStarts) {
  openWithCaller();
  callerReceives(offeredNegotiation.size());
  callerSends(
      "\xff\xfb\x56"
      "x"s);  // WILL COMPRESS2
  EXPECT_EQ(doorKeys(1), "x");
  EXPECT_EQ(callerReceives(3), "\xff\xfe\x56"s);  // DONT COMPRESS2
  callerSends(
      "\xff\xfa\x56\xff\xf0"s  // SB COMPRESS2 SE: what would start inflation
      "\x78\x9c plain");       // a zlib header, then bytes no inflater takes
  EXPECT_EQ(doorKeys(8), "\x78\x9c plain");
  EXPECT_TRUE(carrier());
  // A subnegotiation of an option not enabled is dropped whole, IAC IAC inside included.
  callerSends(
      "\xff\xfa\x18\x00\xff\xff"
      "ANSI\xff\xf0"
      "after"s);
  EXPECT_EQ(doorKeys(5), "after");
}

// A caller who sends far more than the door takes: the line holds a few KiB for the
// door and leaves the rest to TCP, in order; the connection stays usable.
TEST_F(TelnetLineTest, AFloodIsHeldBackNotTakenIn) {
  openWithCaller();
  std::string flood;
  for (int i = 0; i < (1 << 20); ++i) flood.push_back(static_cast<char>('a' + i % 26));
  std::size_t sent = 0;
  auto giveUpAt = std::chrono::steady_clock::now() + 2s;
  while (sent < flood.size() && std::chrono::steady_clock::now() < giveUpAt) {
    ssize_t n =
        ::send(caller, flood.data() + sent, flood.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0)
      sent += static_cast<std::size_t>(n);
    else
      std::this_thread::sleep_for(1ms);
    EXPECT_LE(telnet->bytesWaiting(), static_cast<int>(receiveQueueCapacity));
  }
  ASSERT_GT(sent, receiveQueueCapacity * 4);
  std::string keys;
  giveUpAt = std::chrono::steady_clock::now() + 20s;
  while (keys.size() < sent && std::chrono::steady_clock::now() < giveUpAt) {
    if (telnet->bytesWaiting() > 0)
      keys.push_back(static_cast<char>(telnet->receiveByte()));
    else
      waitAsTheDoorDoes();
  }
  EXPECT_TRUE(keys == flood.substr(0, sent)) << keys.size() << " of " << sent << " keys in order";
  EXPECT_TRUE(carrier());
}

TEST_F(TelnetLineTest, EnterBecomesOneCarriageReturnEvenWhenSplitAcrossReads) {
  openWithCaller();
  // What one read brings and the keys it gives, then the same for the read after it.
  struct Case {
    std::string first, firstKeys, second, secondKeys;
  };
  const Case cases[] = {
      {"x\r\0"s, "x\r", "", ""},
      {"a\r\nb\r\0c\r"s, "a\rb\rc\r", "", ""},
      {"y\r", "y\r", "\nz", "z"},
      {"w\r", "w\r", "\0v"s, "v"},
      {"\r", "\r", "\r\n", "\r"},
      {"q\xff", "q", "\xfd\x1fr", "r"},  // a command split after its IAC
  };
  for (const Case& c : cases) {
    callerSends(c.first);
    EXPECT_EQ(doorKeys(c.firstKeys.size()), c.firstKeys)
        << "first read of " << c.firstKeys + c.secondKeys;
    if (c.second.empty()) continue;
    callerSends(c.second);
    EXPECT_EQ(doorKeys(c.secondKeys.size()), c.secondKeys)
        << "second read of " << c.firstKeys + c.secondKeys;
  }
}

TEST_F(TelnetLineTest, EveryByteReachesTheCallerWithByte255Escaped) {
  openWithCaller();
  telnet->send("\xff\xdb\xde");
  EXPECT_EQ(callerReceives(offeredNegotiation.size() + 4), offeredNegotiation + "\xff\xff\xdb\xde");

  std::string allBytes;
  for (int byte = 0; byte < 256; ++byte) allBytes.push_back(static_cast<char>(byte));
  telnet->send(allBytes);
  EXPECT_EQ(decodedByTelnetClient(callerReceives(257)), allBytes);
}

TEST_F(TelnetLineTest, CarrierIsTheConnectionAndAHangUpMakesSendingHarmless) {
  telnet = std::make_unique<TelnetLine>();
  EXPECT_EQ(telnet->readIoPort(1022) & modemStatusCarrier, 0);  // no caller before opening
  telnet.reset();

  openWithCaller();
  EXPECT_TRUE(carrier());
  EXPECT_NE(telnet->readIoPort(766) & modemStatusCarrier, 0);
  telnet->writeIoPort(1020, 0);  // DTR has no effect on the call
  EXPECT_TRUE(carrier());
  EXPECT_EQ(telnet->readIoPort(1020) & modemControlDtr, 0);

  callerSends("k");
  close(caller);
  caller = -1;
  auto giveUpAt = std::chrono::steady_clock::now() + 2s;
  while (carrier() && std::chrono::steady_clock::now() < giveUpAt) std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(carrier());
  EXPECT_EQ(telnet->receiveByte(), 'k');  // taken before the hang-up, still there
  EXPECT_NO_THROW(telnet->send(std::string(100'000, 'x')));
  EXPECT_NO_THROW(telnet->send("again"));

  telnet->close();
  EXPECT_FALSE(telnet->isOpen());
  EXPECT_EQ(telnet->receiveFd(), -1);
}

TEST_F(TelnetLineTest, ClosingTheLineHangsUpTheCaller) {
  openWithCaller();
  callerReceives(offeredNegotiation.size());
  telnet->close();
  pollfd hangUp{caller, POLLIN, 0};
  ASSERT_EQ(poll(&hangUp, 1, 2000), 1);
  char byte;
  EXPECT_EQ(recv(caller, &byte, 1, MSG_DONTWAIT), 0);
}

TEST_F(TelnetLineTest, ASecondCallerIsRefusedWhileTheCallRuns) {
  openWithCaller();
  EXPECT_EQ(connectTo(port), -ECONNREFUSED);
  EXPECT_TRUE(carrier());
}

TEST_F(TelnetLineTest, ACallerWhoTakesNothingIsADeviceTimeout) {
  openWithCaller(4096);
  const std::string chunk(1 << 20, 'x');
  try {
    for (int sent = 0; sent < 64; ++sent) telnet->send(chunk);
    FAIL() << "64 MB went to a caller who reads nothing";
  } catch (const DoorFailure& failure) {
    EXPECT_EQ(failure.code, code::DeviceTimeout);
  }
}

TEST_F(TelnetLineTest, NamesThatCannotBeOpened) {
  int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(taken, 1);
  socklen_t size = sizeof address;
  getsockname(taken, reinterpret_cast<sockaddr*>(&address), &size);
  const std::string portInUse = std::to_string(ntohs(address.sin_port));

  const std::vector<std::string> names = {
      "TELNET:",           "TELNET:abc",           "TELNET:0",           "TELNET:70000",
      "TELNET:127.0.0.1:", "TELNET:127.0.0.1:23x", "TELNET:" + portInUse};
  for (const std::string& name : names) {
    TelnetLine line;
    try {
      waitForTelnetCaller(parseLineName(name), line);
      ADD_FAILURE() << name << " opened";
    } catch (const DoorFailure& failure) {
      EXPECT_EQ(failure.code, code::LineNotOpened) << name;
    }
  }
  close(taken);
}

// A client that connects and closes before answering the door's offers (a port
// scanner) is no caller: the door listens on and takes the next one.
TEST_F(TelnetLineTest, AProbeThatClosesAtOnceIsNotTheCaller) {
  const int listening = listenOnLoopback(port);
  telnet = std::make_unique<TelnetLine>(300);
  {
    std::jthread callers([&] {
      int probe = -1;
      for (int attempt = 0; attempt < 500 && probe < 0; ++attempt) {
        probe = connectTo(port);
        if (probe < 0) std::this_thread::sleep_for(10ms);
      }
      if (probe < 0) {
        endSignal = 1;
        return;
      }
      close(probe);
      for (int attempt = 0; attempt < 500 && caller < 0; ++attempt) {
        int fd = connectTo(port);
        if (fd >= 0)
          caller = fd;
        else
          std::this_thread::sleep_for(10ms);
      }
      if (caller < 0)
        endSignal = 1;
      else
        ::send(caller, (offerAnswers + "hi").data(), offerAnswers.size() + 2, MSG_NOSIGNAL);
    });
    waitForTelnetCaller(address(), listening, *telnet);
    telnet->open("TELNET:" + std::to_string(port) + ":19200,N,8,1");
  }  // the callers joined
  ASSERT_TRUE(telnet->isOpen());
  EXPECT_TRUE(carrier());
  EXPECT_EQ(doorKeys(2), "hi");
  EXPECT_EQ(callerReceives(offeredNegotiation.size()), offeredNegotiation);
}

// A client that never answers the offers (a raw one) is the caller once the grace of
// a second has passed: not later, at the next whole second, and not sooner. It connects
// just after a second has begun, where a wait that ended on the tick of the time of
// day would take almost two.
TEST_F(TelnetLineTest, AClientThatNeverAnswersIsTheCallerASecondAfterTheOffers) {
  const int listening = listenOnLoopback(port);
  telnet = std::make_unique<TelnetLine>(300);
  std::atomic<double> connectedAt{0};
  double opened = 0;
  {
    std::jthread callerSide([&] {
      for (int attempt = 0; attempt < 500 && caller < 0; ++attempt) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        if (ts.tv_nsec > 100'000'000) {
          std::this_thread::sleep_for(
              std::chrono::nanoseconds(1'000'000'000 - ts.tv_nsec + 5'000'000));
        }
        double before = monotonicNow();
        int fd = connectTo(port);
        if (fd >= 0) {
          connectedAt = before;
          caller = fd;
        } else {
          std::this_thread::sleep_for(10ms);
        }
      }
      if (caller < 0) endSignal = 1;
    });
    waitForTelnetCaller(address(), listening, *telnet);
    telnet->open("TELNET:" + std::to_string(port) + ":19200,N,8,1");
    opened = monotonicNow();
  }  // the caller's side joined
  ASSERT_TRUE(telnet->isOpen());
  EXPECT_GE(opened - connectedAt, 0.95);
  EXPECT_LT(opened - connectedAt, 1.5);
  EXPECT_EQ(callerReceives(offeredNegotiation.size()), offeredNegotiation);
}

// Nobody calls: the wait ends after the inactivity time-out of DOOR.DEF, with the
// message a wait for a line ends with, and the door ends.
TEST_F(TelnetLineTest, TheWaitForACallerEndsAfterTheInactivityTimeOut) {
  doorConfig.inactivityMinutesText = "0.01";
  const int listening = listenOnLoopback(port);
  telnet = std::make_unique<TelnetLine>();
  // Door times are whole seconds: the wait ends in the first second past the deadline,
  // and not before it.
  const double deadline = doorTime() + 0.6;
  EXPECT_TRUE(endsDoor([&] { waitForTelnetCaller(address(), listening, *telnet); }));
  EXPECT_GT(doorTime(), deadline);
  EXPECT_LE(doorTime(), std::floor(deadline) + 1);
  EXPECT_EQ(console.written,
            "Waiting for a caller on 127.0.0.1 port " + std::to_string(port) +
                " (Ctrl-C ends the door)\nNO INPUT IN 0.01 MINUTES! YOU'RE LOGGED OFF!\n");
  EXPECT_FALSE(telnet->isOpen());
  EXPECT_EQ(connectTo(port), -ECONNREFUSED);
}

TEST_F(TelnetLineTest, CtrlCWhileWaitingForTheCallerEndsTheDoor) {
  installEndSignalHandlers();
  const int listening = listenOnLoopback(port);
  telnet = std::make_unique<TelnetLine>();
  std::jthread sysop([] {
    std::this_thread::sleep_for(200ms);
    kill(getpid(), SIGINT);
  });
  EXPECT_TRUE(endsDoor([&] { waitForTelnetCaller(address(), listening, *telnet); }));
  sysop.join();
  EXPECT_EQ(console.written, "Waiting for a caller on 127.0.0.1 port " + std::to_string(port) +
                                 " (Ctrl-C ends the door)\n");
  EXPECT_FALSE(telnet->isOpen());
  EXPECT_EQ(connectTo(port), -ECONNREFUSED);  // no longer listening
}

}  // namespace
}  // namespace zaq::test
