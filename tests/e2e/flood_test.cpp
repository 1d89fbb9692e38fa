// Callers who send far more than the door takes: a pseudo-terminal and a telnet caller
// flooding the menu prompt, the telnet one then starting compression that was never
// agreed and sending a compression bomb. The door's memory stays bounded (it reads only
// while its few KiB of receive queue have room), it still answers, and it ends the
// call its own way when the caller hangs up.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <utility>

#include "e2e/door_process.h"
#include "e2e/telnet_caller.h"

namespace zaq::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto floodTime = std::chrono::seconds(3);
// Far below what an unbounded queue reaches in that time (hundreds of MiB), and above
// what the sanitizers' own bookkeeping may add.
constexpr long growthLimitKiB = 16 * 1024;

// Bytes the line input passes over without echo, so the door sends nothing back.
const std::string floodChunk(64 * 1024, '\x01');

// 128 MiB of zeros deflated by zlib (about 130 KiB), made by python3.
std::string compressionBomb() {
  std::string bomb;
  FILE* maker = popen(
      "python3 -c 'import sys,zlib; sys.stdout.buffer.write(zlib.compress(bytes(1 << 27), 9))'",
      "r");
  if (!maker) return bomb;
  char buffer[65536];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, maker)) > 0) bomb.append(buffer, got);
  pclose(maker);
  return bomb;
}

TEST(Flood, PseudoTerminalCallerIsHeldBack) {
  DoorDirectory directory;
  CallerLine caller;
  directory.write("HEADLINE.ZAQ", dosLines(numberedLines("HEADLINE", 3)));
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", caller.devicePath()));
  directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
  DoorProcess door(directory, {});
  ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();
  caller.type("C\r");
  ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
  const long before = door.memoryKiB("VmRSS");

  std::size_t flooded = 0;
  for (auto end = Clock::now() + floodTime; Clock::now() < end;) {
    std::size_t put = caller.typeWhatFits(floodChunk);
    flooded += put;
    if (put == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const long peak = door.memoryKiB("VmHWM");
  EXPECT_GT(flooded, 64u * 1024);  // many times what the door holds
  EXPECT_LT(peak - before, growthLimitKiB) << flooded << " bytes flooded";

  // The door catches up with what the line still holds, and answers.
  caller.type("20\r");
  EXPECT_TRUE(caller.waitFor(farewell, 30)) << caller.received().size();
  EXPECT_EQ(door.waitForExit(), 0);
}

class RawTelnetCaller {
 public:
  explicit RawTelnetCaller(int port) : fd_(connectToLoopback(port)) {}
  // A caller on a connected socket of the test's own.
  static RawTelnetCaller onSocket(int fd) { return RawTelnetCaller(fd, true); }
  RawTelnetCaller(RawTelnetCaller&& other) noexcept
      : wire(std::move(other.wire)), fd_(std::exchange(other.fd_, -1)) {}
  ~RawTelnetCaller() { hangUp(); }
  bool connected() const { return fd_ >= 0; }
  // As much as the socket takes now.
  std::size_t sendWhatFits(const std::string& bytes) {
    ssize_t put = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return put > 0 ? static_cast<std::size_t>(put) : 0;
  }
  void sendAll(const std::string& bytes, std::chrono::seconds limit) {
    std::size_t done = 0;
    for (auto end = Clock::now() + limit; done < bytes.size() && Clock::now() < end;) {
      std::size_t put = sendWhatFits(bytes.substr(done, 65536));
      done += put;
      takeWhatCame();
      if (put == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Reads whatever the door has sent, so its sends never stall.
  void takeWhatCame() {
    char buffer[65536];
    ssize_t got;
    while ((got = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
      wire.append(buffer, static_cast<std::size_t>(got));
  }
  bool waitFor(const std::string& text, double seconds) {
    for (auto end = Clock::now() + std::chrono::duration<double>(seconds); Clock::now() < end;) {
      takeWhatCame();
      if (wire.find(text, seen_) != std::string::npos) {
        seen_ = wire.find(text, seen_) + text.size();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  void hangUp(bool reset = false) {
    if (fd_ < 0) return;
    if (reset) {
      linger now{1, 0};
      setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    }
    close(fd_);
    fd_ = -1;
  }
  std::string wire;

 private:
  RawTelnetCaller(int fd, bool) : fd_(fd) {}
  int fd_;
  std::size_t seen_ = 0;
};

TEST(Flood, TelnetCallerAndACompressionBombAreHeldBack) {
  const std::string bomb = compressionBomb();
  ASSERT_GT(bomb.size(), 100u * 1024) << "python3 made no compressed stream";
  DoorDirectory directory;
  directory.write("HEADLINE.ZAQ", dosLines(numberedLines("HEADLINE", 3)));
  directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
  std::unique_ptr<DoorProcess> door;
  int port = startListeningDoor(
      directory, [](const std::string& line) { return doorDef("DOOR.SYS", line); }, door);
  ASSERT_NE(port, 0) << "the door did not listen";
  RawTelnetCaller caller(port);
  ASSERT_TRUE(caller.connected());
  caller.sendAll(iac(253, 1) + iac(253, 3), std::chrono::seconds(5));  // DO ECHO, DO SGA
  ASSERT_TRUE(caller.waitFor(continuePrompt, 10)) << caller.wire;
  caller.sendAll("C\r", std::chrono::seconds(5));
  ASSERT_TRUE(caller.waitFor(choicePrompt, 10)) << caller.wire;
  const long before = door->memoryKiB("VmRSS");

  std::size_t flooded = 0;
  for (auto end = Clock::now() + floodTime; Clock::now() < end;) {
    std::size_t put = caller.sendWhatFits(floodChunk);
    flooded += put;
    caller.takeWhatCame();
    if (put == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // SB COMPRESS2 SE, which libtelnet would take as the start of a compressed stream.
  caller.sendAll(iac(250) + static_cast<char>(86) + iac(240) + bomb, std::chrono::seconds(10));
  for (auto end = Clock::now() + std::chrono::seconds(2); Clock::now() < end;) {
    caller.takeWhatCame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const long peak = door->memoryKiB("VmHWM");
  EXPECT_GT(flooded, 64u * 1024);  // many times what the door holds
  EXPECT_LT(peak - before, growthLimitKiB) << flooded << " bytes flooded";
  EXPECT_TRUE(door->running());

  // The connection drops: an orderly close would reach the door only behind the flood
  // the caller's side still holds, a reset reaches it at once.
  caller.hangUp(true);
  EXPECT_EQ(door->waitForExit(10), 0);
  EXPECT_FALSE(directory.exists("ERRORS.DOR")) << directory.read("ERRORS.DOR");
}

// A host's end and a caller's end of one loopback connection.
struct LoopbackConnection {
  int hostSide = -1;
  int callerSide = -1;
  LoopbackConnection() {
    int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listening, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        listen(listening, 1) == 0 &&
        getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      callerSide = connectToLoopback(ntohs(address.sin_port));
      hostSide = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    }
    close(listening);
  }
};

// A client that asks the door over and over to take an option it refuses and to
// switch binary mode on and off, and never reads the answers: what the door holds for
// it stays bounded, and once the client reads again the call goes on, on the line the
// door listens on and on a socket a host passes in.
TEST(Flood, NegotiationRequestsOfAClientThatNeverReads) {
  constexpr unsigned char WILL = 251, WONT = 252, DO = 253, binary = 0, refusedOption = 200;
  std::string requests;
  while (requests.size() < 64 * 1024)
    requests += iac(DO, refusedOption) + iac(WILL, binary) + iac(WONT, binary);
  for (bool passedIn : {false, true}) {
    SCOPED_TRACE(passedIn ? "SOCKET:7" : "TELNET:");
    DoorDirectory directory;
    directory.write("HEADLINE.ZAQ", dosLines(numberedLines("HEADLINE", 3)));
    directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
    std::unique_ptr<DoorProcess> door;
    std::optional<RawTelnetCaller> caller;
    if (passedIn) {
      LoopbackConnection connection;
      ASSERT_GE(connection.hostSide, 0);
      directory.write("DOOR.DEF", doorDef("DOOR.SYS", "SOCKET:7"));
      HostStart host;
      host.passedFd = connection.hostSide;
      host.passedAs = 7;
      door = std::make_unique<DoorProcess>(directory, std::vector<std::string>{},
                                           DoorProcess::User::Same, DoorStreams{}, host);
      close(connection.hostSide);
      caller.emplace(RawTelnetCaller::onSocket(connection.callerSide));
    } else {
      int port = startListeningDoor(
          directory, [](const std::string& line) { return doorDef("DOOR.SYS", line); }, door);
      ASSERT_NE(port, 0) << "the door did not listen";
      caller.emplace(port);
    }
    ASSERT_TRUE(caller->connected());
    ASSERT_TRUE(caller->waitFor(continuePrompt, 10)) << caller->wire;
    const long before = door->memoryKiB("VmRSS");

    std::size_t flooded = 0;
    for (auto end = Clock::now() + floodTime; Clock::now() < end;) {
      std::size_t put = caller->sendWhatFits(requests.substr(flooded % requests.size()));
      flooded += put;
      if (put == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const long peak = door->memoryKiB("VmHWM");
    EXPECT_GT(flooded, 1024u * 1024);  // replies far beyond what the socket buffers hold
    EXPECT_LT(peak - before, growthLimitKiB) << flooded << " bytes flooded";

    // The refused option was refused once, however often it was asked for.
    caller->sendAll("C\r", std::chrono::seconds(20));
    ASSERT_TRUE(caller->waitFor(choicePrompt, 30)) << caller->wire.size();
    std::size_t refusals = 0;
    for (std::size_t at = 0;
         (at = caller->wire.find(iac(WONT, refusedOption), at)) != std::string::npos; ++at)
      ++refusals;
    EXPECT_EQ(refusals, 1u);
    caller->sendAll("20\r", std::chrono::seconds(5));
    EXPECT_TRUE(caller->waitFor(farewell, 10));
    EXPECT_EQ(door->waitForExit(10), 0);
    EXPECT_FALSE(directory.exists("ERRORS.DOR")) << directory.read("ERRORS.DOR");
  }
}

}  // namespace
}  // namespace zaq::e2e
