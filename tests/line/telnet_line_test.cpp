// The telnet session against a raw-socket caller in the same process: the negotiation
// it offers, what reaches the door as keys, the bytes on the wire and decoded by a
// telnet client, carrier, the one-caller rule and the send time-out.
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
#include <optional>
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
#include "support/telnet_line_fixture.h"

namespace zaq::test {
namespace {

using namespace std::string_literals;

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

  // The answers: DONT for the caller's offers but NAWS, which the door asked for, WONT
  // TTYPE, BINARY taken both ways (DO ECHO and DO SGA only confirm what was offered).
  const std::string answers = "\xff\xfe\x18\xff\xfe\x27\xff\xfc\x18\xff\xfb\x00\xff\xfd\x00"s;
  EXPECT_EQ(callerReceives(answers.size()), answers);
  auto report = telnet->reportedScreen();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->size, (ScreenSize{24, 80}));
  EXPECT_EQ(report->source, ScreenSource::Telnet);
}

// The client's window size: every report taken, the latest kept, whatever the reads
// cut it into; what is not a report of an agreed NAWS is none, and the keys that follow
// arrive as typed. A subnegotiation that never ends holds no key and no byte beyond
// the gate's limit: once it ends, typing goes on.
TEST_F(TelnetLineTest, TakesEveryWindowSizeReportAndNothingElse) {
  const std::string willNaws = "\xff\xfb\x1f";
  const std::string report100x40 = "\xff\xfa\x1f\x00\x64\x00\x28\xff\xf0"s;
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    std::optional<ScreenSize> size;
  } cases[] = {
      {"WILL and a report in one read", {willNaws + report100x40}, ScreenSize{40, 100}},
      {"a report split across three reads",
       {willNaws + "\xff\xfa\x1f\x00"s, "\x64\x00"s, "\x28\xff\xf0"},
       ScreenSize{40, 100}},
      {"a later report replaces the first",
       {willNaws + report100x40, "\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"s},
       ScreenSize{25, 80}},
      {"a width of 255, its byte doubled",
       {willNaws + "\xff\xfa\x1f\x00\xff\xff\x00\x32\xff\xf0"s},
       ScreenSize{50, 255}},
      {"refused by the client", {"\xff\xfc\x1f" + report100x40}, std::nullopt},
      {"a report without WILL", {report100x40}, std::nullopt},
      {"a report of three bytes", {willNaws + "\xff\xfa\x1f\x00\x64\x00\xff\xf0"s}, std::nullopt},
      {"a report far too long, then a good one",
       {willNaws + "\xff\xfa\x1f" + std::string(3000, 'x'), std::string(3000, 'y') + "\xff\xf0",
        report100x40},
       ScreenSize{40, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    openWithCaller();
    callerReceives(offeredNegotiation.size());
    for (const std::string& read : c.reads) {
      callerSends(read);
      std::this_thread::sleep_for(20ms);
      doorKeys(0);
    }
    callerSends("C\r");
    EXPECT_EQ(doorKeys(2), "C\r");
    auto report = telnet->reportedScreen();
    EXPECT_EQ(report ? std::optional<ScreenSize>(report->size) : std::nullopt, c.size);
    EXPECT_TRUE(carrier());
    close(caller);
    caller = -1;
  }

  // Never ended: what follows the start is dropped, and nothing piles up meanwhile.
  openWithCaller();
  callerSends(willNaws + "\xff\xfa\x1f");
  std::string keys;
  for (int i = 0; i < 16; ++i) {  // 64 KiB, beyond what libtelnet would buffer
    callerSends(std::string(4096, 'z'));
    for (int look = 0; look < 4; ++look) {
      waitAsTheDoorDoes();
      while (telnet->bytesWaiting() > 0) keys.push_back(static_cast<char>(telnet->receiveByte()));
    }
  }
  EXPECT_EQ(keys, "");
  EXPECT_FALSE(telnet->reportedScreen());
  EXPECT_TRUE(carrier());
  callerSends(
      "\xff\xf0"
      "C\r");
  EXPECT_EQ(doorKeys(2), "C\r");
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

}  // namespace
}  // namespace zaq::test
