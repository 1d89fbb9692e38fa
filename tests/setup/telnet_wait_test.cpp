// Set-up's wait for the caller of a TELNET: line, against raw-socket callers in the
// same process: names it cannot listen on, a probe that leaves, a client that never
// answers, the inactivity time-out and Ctrl-C.
#include "setup/telnet_wait.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "core/failure.h"
#include "platform/end_signals.h"
#include "support/telnet_line_fixture.h"

namespace zaq::test {
namespace {

class TelnetWaitTest : public TelnetLineTest {};

TEST_F(TelnetWaitTest, NamesThatCannotBeOpened) {
  int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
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
TEST_F(TelnetWaitTest, AProbeThatClosesAtOnceIsNotTheCaller) {
  const int listening = listenOnLoopback(port);
  telnet = std::make_unique<TelnetLine>(300);
  {
    std::jthread callers([&] {
      int probe = connectAsCaller();
      if (probe < 0) return;
      close(probe);
      caller = connectAsCaller();
      if (caller >= 0)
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
TEST_F(TelnetWaitTest, AClientThatNeverAnswersIsTheCallerASecondAfterTheOffers) {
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
TEST_F(TelnetWaitTest, TheWaitForACallerEndsAfterTheInactivityTimeOut) {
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

TEST_F(TelnetWaitTest, CtrlCWhileWaitingForTheCallerEndsTheDoor) {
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
