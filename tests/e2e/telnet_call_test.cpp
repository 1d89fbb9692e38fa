// Calls of the built door over a TELNET line on a loopback port: a whole call by the
// system's telnet client in a real terminal, and raw-socket callers for the negotiation,
// Enter as CR LF or CR NUL, the 8-bit bytes on the wire, hanging up and a second caller.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "e2e/door_process.h"
#include "e2e/telnet_caller.h"
#include "e2e/tmux_session.h"

namespace zaq::e2e {
namespace {

using namespace std::string_literals;

constexpr unsigned char WILL = 251, WONT = 252, DO = 253, DONT = 254, SB = 250, SE = 240, NOP = 241,
                        AYT = 246;
constexpr unsigned char binaryOption = 0, echoOption = 1, goAheadOption = 3, statusOption = 5,
                        terminalTypeOption = 24, windowSizeOption = 31, lineModeOption = 34,
                        environmentOption = 39;

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
    ++count;
  return count;
}

// What came between the title prompt and the menu's clearing of the screen: the echo
// of the answer.
std::string echoAtTitle(const std::string& shown) {
  std::size_t start = shown.find(continuePrompt);
  if (start == std::string::npos) return "";
  start += continuePrompt.size();
  return shown.substr(start, shown.find('\f', start) - start);
}

std::vector<std::string> headlines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("HEADLINE LINE " + std::to_string(i));
  return lines;
}

class TelnetCall : public ::testing::Test {
 protected:
  void SetUp() override {
    directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
    directory.write("HEADLINE.ZAQ", dosLines(headlines(3)));
  }

  // The door listening and the caller connected.
  void startCall() {
    port = startListeningDoor(directory, telnetDoorDef, door);
    ASSERT_NE(port, 0) << "the door did not listen";
    caller = std::make_unique<TelnetCaller>(port);
  }

  DoorDirectory directory;
  std::unique_ptr<DoorProcess> door;
  std::unique_ptr<TelnetCaller> caller;
  int port = 0;
};

TEST_F(TelnetCall, EnterAsCrLfOrCrNulEndsALineOnce) {
  startCall();
  ASSERT_TRUE(caller->waitFor(continuePrompt)) << caller->shown();
  caller->send("C\r");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  caller->send("\n");  // the pair split between two packets
  ASSERT_TRUE(caller->waitFor(choicePrompt)) << caller->shown();
  caller->send("x\r"s + '\0');  // refused: the prompt once more, not twice
  ASSERT_TRUE(caller->waitFor(choicePrompt)) << caller->shown();
  caller->send("1\r\n");
  ASSERT_TRUE(caller->waitFor("HEADLINE LINE 3")) << caller->shown();
  ASSERT_TRUE(caller->waitFor(continuePrompt)) << caller->shown();
  caller->send("C\r\n");
  ASSERT_TRUE(caller->waitFor(choicePrompt)) << caller->shown();
  caller->send("20\r"s + '\0');
  ASSERT_TRUE(caller->waitFor(farewell)) << caller->shown();
  EXPECT_TRUE(caller->waitForHangUp());
  EXPECT_EQ(countOf(caller->shown(), continuePrompt), 2u);  // the title's and the bulletin's
  EXPECT_EQ(countOf(caller->shown(), choicePrompt), 3u);
  EXPECT_EQ(door->waitForExit(5), 0);
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
}

// A client's usual opening (terminal type, window size, environment, line mode) both
// at once on connecting and while the title prompt waits. The window size 67 by 13 and
// the environment's value are "C" and CR: taken as keys, they would answer the prompt.
TEST_F(TelnetCall, NegotiationIsAnsweredAndNoneOfItIsTakenAsKeys) {
  startCall();
  const std::string windowSize = iac(SB, windowSizeOption) + "\0C\0\r"s + iac(SE);
  caller->send(iac(WILL, terminalTypeOption) + iac(WILL, windowSizeOption) + windowSize +
               iac(WILL, environmentOption) + iac(SB, environmentOption) + "\0\0USER\1C\r"s +
               iac(SE) + iac(DO, echoOption) + iac(DO, goAheadOption) + iac(WILL, lineModeOption) +
               iac(DO, statusOption) + iac(DO, binaryOption) + iac(WILL, binaryOption));
  ASSERT_TRUE(caller->waitFor(continuePrompt)) << caller->shown();
  caller->send(iac(SB, terminalTypeOption) + "\0ANSI"s + iac(SE) + windowSize + iac(NOP) +
               iac(AYT) + iac(SB, terminalTypeOption) + "\0C\r"s + iac(SE));
  EXPECT_FALSE(caller->waitFor(choicePrompt, 0.5)) << "the negotiation answered the title prompt";
  caller->send("C\r\n");
  ASSERT_TRUE(caller->waitFor(choicePrompt)) << caller->shown();
  EXPECT_FALSE(caller->waitFor(choicePrompt, 0.3)) << "the negotiation answered the choice prompt";

  // The title prompt was answered once, by the C alone: the echo is that C.
  std::string echoed = echoAtTitle(caller->shown());
  EXPECT_EQ(countOf(caller->shown(), continuePrompt), 1u);
  EXPECT_EQ(countOf(echoed, "C"), 1u) << echoed;
  EXPECT_EQ(echoed.find("ANSI"), std::string::npos);
  EXPECT_EQ(echoed.find("USER"), std::string::npos);

  // Echo and go-aheads offered first, the window size asked for; binary taken both
  // ways; the rest refused.
  const std::string& commands = caller->commands();
  EXPECT_EQ(commands.substr(0, 9),
            iac(WILL, echoOption) + iac(WILL, goAheadOption) + iac(DO, windowSizeOption));
  EXPECT_EQ(commands.find(iac(DONT, windowSizeOption)), std::string::npos);
  for (const std::string& answer :
       {iac(DONT, terminalTypeOption), iac(DONT, environmentOption), iac(DONT, lineModeOption),
        iac(WONT, statusOption), iac(WILL, binaryOption), iac(DO, binaryOption)})
    EXPECT_NE(commands.find(answer), std::string::npos)
        << "missing " << +static_cast<unsigned char>(answer[1]) << " "
        << +static_cast<unsigned char>(answer[2]);
  EXPECT_EQ(commands.find(iac(WONT, echoOption)), std::string::npos);
  caller->hangUp();
  EXPECT_EQ(door->waitForExit(5), 0);
}

// Byte 255 goes on the wire as IAC IAC; the menu's blocks (219, 222) go as they are.
// The client, not having asked for binary, still gets every byte unchanged.
TEST_F(TelnetCall, EightBitBytesArriveAsSingleBytes) {
  directory.write("HEADLINE.ZAQ", dosLines({"PRICE \xff\xdb\xde END"}));
  startCall();
  ASSERT_TRUE(caller->waitFor(continuePrompt)) << caller->shown();
  caller->send("C\r\n");
  ASSERT_TRUE(caller->waitFor(choicePrompt)) << caller->shown();
  const std::string bar(60, '\xdb');
  EXPECT_NE(caller->shown().find(bar), std::string::npos);
  EXPECT_NE(caller->wire().find(bar), std::string::npos);
  EXPECT_EQ(countOf(caller->shown(), "\xde"), 4u);
  EXPECT_EQ(countOf(caller->wire(), "\xde"), 4u);

  caller->send("1\r\n");
  ASSERT_TRUE(caller->waitFor("END")) << caller->shown();
  EXPECT_NE(caller->wire().find("PRICE \xff\xff\xdb\xde END"), std::string::npos);
  EXPECT_NE(caller->shown().find("PRICE \xff\xdb\xde END"), std::string::npos);
  caller->hangUp();
  EXPECT_EQ(door->waitForExit(5), 0);
}

// The caller leaves without returning: an orderly close at the title prompt, or a
// reset (a client killed) in the middle of a bulletin. Either is a carrier loss: the
// door ends at once, with nothing logged.
TEST_F(TelnetCall, HangingUpIsACarrierLoss) {
  struct Case {
    const char* where;
    bool inBulletin;
    bool reset;
  };
  for (const Case& test : {Case{"title prompt", false, false}, Case{"bulletin page", true, true}}) {
    SCOPED_TRACE(test.where);
    directory.write("HEADLINE.ZAQ", dosLines(headlines(50)));
    startCall();
    ASSERT_TRUE(caller->waitFor(continuePrompt)) << caller->shown();
    if (test.inBulletin) {
      caller->send("C\r\n");
      ASSERT_TRUE(caller->waitFor(choicePrompt)) << caller->shown();
      caller->send("1\r\n");
      ASSERT_TRUE(caller->waitFor("HEADLINE LINE 20")) << caller->shown();
      ASSERT_TRUE(caller->waitFor(continuePrompt)) << caller->shown();
    }
    caller->hangUp(test.reset);
    EXPECT_EQ(door->waitForExit(5), 0);
    EXPECT_FALSE(directory.exists("ERRORS.DOR"));
  }
}

TEST_F(TelnetCall, ASecondCallerIsRefusedWhileTheCallRuns) {
  startCall();
  ASSERT_TRUE(caller->waitFor(continuePrompt)) << caller->shown();
  EXPECT_EQ(connectToLoopback(port), -ECONNREFUSED);
  caller->send("C\r\n");  // the first call goes on
  ASSERT_TRUE(caller->waitFor(choicePrompt)) << caller->shown();
  EXPECT_EQ(connectToLoopback(port), -ECONNREFUSED);
  caller->hangUp();
  EXPECT_EQ(door->waitForExit(5), 0);
}

// A port scanner connects and closes at once: no caller, the door listens on, and the
// real caller who comes next gets the whole call.
TEST_F(TelnetCall, AProbeConnectionThenTheRealCaller) {
  port = startListeningDoor(directory, telnetDoorDef, door);
  ASSERT_NE(port, 0) << "the door did not listen";
  int probe = connectToLoopback(port);
  ASSERT_GE(probe, 0);
  close(probe);
  std::unique_ptr<TelnetCaller> real;
  for (int attempt = 0; attempt < 100 && !real; ++attempt) {
    try {
      real = std::make_unique<TelnetCaller>(port);
    } catch (const std::runtime_error&) {
      std::this_thread::sleep_for(
          std::chrono::milliseconds(20));  // between the probe's end and listening on
    }
  }
  ASSERT_TRUE(real) << "the door stopped listening after the probe";
  ASSERT_TRUE(real->waitFor(continuePrompt)) << real->shown();
  real->send("C\r\n");
  ASSERT_TRUE(real->waitFor(choicePrompt)) << real->shown();
  real->send("20\r\n");
  ASSERT_TRUE(real->waitFor("Returning to TEST BBS")) << real->shown();
  EXPECT_EQ(door->waitForExit(), 0);
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
}

// Nobody calls within the inactivity time-out of DOOR.DEF (here 0.02 minutes): the
// door stops listening and ends.
TEST_F(TelnetCall, NobodyCallsWithinTheInactivityTimeOut) {
  port = startListeningDoor(
      directory,
      [](const std::string& line) {
        return dosLines({"Pat", "Jones", "DOOR.SYS", line, "TEST BBS", "0.02", "30"});
      },
      door);
  ASSERT_NE(port, 0) << "the door did not listen";
  EXPECT_EQ(door->waitForExit(10), 0);
  EXPECT_EQ(connectToLoopback(port), -ECONNREFUSED);
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
}

// The system's telnet client in a terminal of its own, under script(1), which keeps
// every byte the client writes to that terminal: what a caller's screen receives.
class RealTelnetClient : public TelnetCall {
 protected:
  std::string shown() { return directory.read("caller.log"); }

  // Waits until the client has written `text` `count` times in all.
  bool waitForShown(const std::string& text, std::size_t count = 1, double seconds = 5) {
    auto start = std::chrono::steady_clock::now();
    while (countOf(shown(), text) < count) {
      if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds))
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
};

TEST_F(RealTelnetClient, WholeCall) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux missing";
  if (std::system("command -v telnet >/dev/null 2>&1") != 0) GTEST_SKIP() << "telnet missing";
  directory.write("HEADLINE.ZAQ",
                  dosLines({"HEADLINE LINE 1", "PRICE \xff\xdb\xde END", "HEADLINE LINE 3"}));
  port = startListeningDoor(directory, telnetDoorDef, door);
  ASSERT_NE(port, 0) << "the door did not listen";
  // The terminal stays after the client has ended, so its last screen can be read.
  TmuxSession terminal(directory.path().string(), "script -q -f -c 'telnet 127.0.0.1 " +
                                                      std::to_string(port) +
                                                      "' caller.log; echo telnet ended; sleep 30");

  ASSERT_TRUE(terminal.waitForScreen(continuePrompt)) << terminal.screen();
  terminal.sendKeys({"C"});  // a key goes as typed, without waiting for Enter
  ASSERT_TRUE(waitForShown(continuePrompt + "\x1b[0mC")) << shown();
  terminal.sendKeys({"Enter"});
  ASSERT_TRUE(waitForShown(choicePrompt)) << shown();
  ASSERT_TRUE(terminal.waitForScreen("SELECT A NUMBER")) << terminal.screen();
  terminal.sendKeys({"x", "Enter"});  // refused: the prompt once more
  ASSERT_TRUE(waitForShown(choicePrompt, 2)) << shown();
  terminal.sendKeys({"1", "Enter"});
  ASSERT_TRUE(waitForShown("HEADLINE LINE 3")) << shown();
  ASSERT_TRUE(waitForShown(continuePrompt, 2)) << shown();
  terminal.sendKeys({"C", "Enter"});
  ASSERT_TRUE(waitForShown(choicePrompt, 3)) << shown();
  terminal.sendKeys({"2", "0", "Enter"});
  ASSERT_TRUE(terminal.waitForScreen("telnet ended")) << terminal.screen();
  EXPECT_NE(terminal.screen().find("Returning to TEST BBS"), std::string::npos)
      << terminal.screen();
  EXPECT_EQ(door->waitForExit(5), 0);
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));

  // The client neither echoed the keys itself nor saw an Enter twice; the 8-bit bytes
  // reached its terminal as single bytes.
  std::string log = shown();
  EXPECT_EQ(countOf(log, continuePrompt), 2u);
  EXPECT_EQ(countOf(log, choicePrompt), 3u);
  EXPECT_EQ(countOf(echoAtTitle(log), "C"), 1u) << echoAtTitle(log);
  EXPECT_NE(log.find(std::string(60, '\xdb')), std::string::npos);
  EXPECT_EQ(countOf(log, "\xde"), 4u * 2 + 1);  // the menu drawn twice, the bulletin line
  EXPECT_NE(log.find("PRICE \xff\xdb\xde END"), std::string::npos);
}

}  // namespace
}  // namespace zaq::e2e
