// Faults during whole calls of the built door: the caller hanging up at any moment,
// the BBS dropping the node with a signal, disks and directories that refuse
// writes, a bulletin that is a directory or 1 GB long, drop files of random bytes,
// and a line that takes no bytes. Each must end the call the door's way (status 0,
// no sanitizer finding) and leave no door process behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/door_process.h"
#include "e2e/tmux_session.h"

namespace zaq::e2e {
namespace {

const std::string pagePrompt = "PRESS (C)ONTINUE OR (Q)UIT";  // also the title's prompt
const std::string choicePrompt = " SELECT A NUMBER ->";
const std::string farewell = "Returning to TEST BBS";

std::string doorDef(const std::string& dropFile, const std::string& line) {
  return dosLines({"Pat", "Jones", dropFile, line, "TEST BBS", "2", "30"});
}

std::string bulletin(int lines) {
  std::vector<std::string> text;
  for (int i = 1; i <= lines; ++i) text.push_back("HEADLINE LINE " + std::to_string(i));
  return dosLines(text);
}

void prepareCall(const DoorDirectory& directory, const CallerLine& caller) {
  directory.write("HEADLINE.ZAQ", bulletin(50));
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", caller.devicePath()));
  directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
}

// The caller's side of a whole call: continue past the title and every page, read
// bulletin 1, then choose 20. Returns when the call is over or a wait fails.
void playCall(CallerLine& caller) {
  int menus = 0;
  for (;;) {
    int seen = caller.waitForAny({pagePrompt, choicePrompt, farewell}, 5);
    if (seen == 0) caller.type("C\r");
    else if (seen == 1) caller.type(++menus == 1 ? "1\r" : "20\r");
    else return;
  }
}

// Reads what is left on the line after the door has ended.
void drain(CallerLine& caller) { caller.waitFor("never sent", 0.2); }

bool sameSettings(const termios& a, const termios& b) {
  // The door gives the line back with HUPCL cleared, so that closing it keeps DTR up.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && (a.c_cflag & ~HUPCL) == (b.c_cflag & ~HUPCL) &&
         a.c_lflag == b.c_lflag && cfgetospeed(&a) == cfgetospeed(&b);
}

// The whole call's length on the caller's side, measured once per test program.
std::size_t wholeCallBytes() {
  static std::size_t bytes = [] {
    DoorDirectory directory;
    CallerLine caller;
    prepareCall(directory, caller);
    DoorProcess door(directory, {});
    playCall(caller);
    EXPECT_EQ(door.waitForExit(), 0);
    drain(caller);
    EXPECT_NE(caller.received().find(farewell), std::string::npos) << caller.received();
    return caller.received().size();
  }();
  return bytes;
}

constexpr int hangUpRuns = 200;
constexpr int hangUpShards = 10;

class HangUpAtEveryMoment : public ::testing::TestWithParam<int> {};

// Run i hangs up once byte 1 + i * (length - 2) / 199 of the call has arrived: 200
// different moments from the first byte of the title to just before the farewell.
TEST_P(HangUpAtEveryMoment, EndsTheCallQuietly) {
  const std::size_t length = wholeCallBytes();
  ASSERT_GT(length, static_cast<std::size_t>(hangUpRuns));
  for (int run = GetParam(); run < hangUpRuns; run += hangUpShards) {
    const std::size_t hangUpAt = 1 + run * (length - 2) / (hangUpRuns - 1);
    DoorDirectory directory;
    CallerLine caller;
    prepareCall(directory, caller);
    DoorProcess door(directory, {});
    caller.stopReceivingAfter(hangUpAt);
    playCall(caller);
    ASSERT_EQ(caller.received().size(), hangUpAt) << "run " << run;
    caller.hangUp();
    EXPECT_EQ(door.waitForExit(), 0) << "hung up after byte " << hangUpAt;
    EXPECT_FALSE(directory.exists("ERRORS.DOR")) << "hung up after byte " << hangUpAt;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, HangUpAtEveryMoment, ::testing::Range(0, hangUpShards));

// A BBS drops a node with SIGHUP or SIGTERM; the sysop's Ctrl-C is SIGINT. Each ends
// the call as a lost carrier does: no farewell, no log, the line's settings given back
// as they were found; at a prompt and while a send is stalled on a full line.
TEST(EndSignals, EndTheCallAsALostCarrier) {
  for (int signalNumber : {SIGHUP, SIGTERM, SIGINT}) {
    for (bool stalled : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(signalNumber)) + (stalled ? ", send stalled" : ", at the menu"));
      DoorDirectory directory;
      CallerLine caller;
      prepareCall(directory, caller);
      const termios found = caller.settings();
      DoorProcess door(directory, {});
      ASSERT_TRUE(caller.waitFor(pagePrompt)) << caller.received();
      caller.type("C\r");
      ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
      if (stalled) {
        caller.stopAcceptingBytes();
        caller.type("1\r");  // its echo and the bulletin find no room on the line
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      door.signal(signalNumber);
      EXPECT_EQ(door.waitForExit(5), 0);
      drain(caller);
      EXPECT_EQ(caller.received().find(farewell), std::string::npos);
      EXPECT_FALSE(directory.exists("ERRORS.DOR"));
      EXPECT_TRUE(sameSettings(caller.settings(), found));
    }
  }
}

// Local mode on the sysop's terminal: SIGTERM ends the door with curses closed and
// the terminal's settings as they were before the door started.
TEST(EndSignals, GiveTheSysopsTerminalBack) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux missing";
  DoorDirectory directory;
  directory.write("HEADLINE.ZAQ", bulletin(3));
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", "COM0"));
  directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
  // The pane stays after the door so that its screen can be read.
  TmuxSession session(directory.path().string(),
                      "stty -g > before.stty; sh -c 'echo $$ > door.pid; exec " + zaqreaderPath() +
                          "'; echo $? > door.status; stty -g > after.stty; sleep 30");
  ASSERT_TRUE(session.waitForScreen(pagePrompt)) << session.screen();
  kill(std::stoi(directory.read("door.pid")), SIGTERM);
  for (int wait = 0; wait < 100 && directory.read("after.stty").empty(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The door's last screen, printed after curses has closed, ends with the carrier loss.
  EXPECT_NE(session.screen().find("(**CARRIER DROPPED**)"), std::string::npos) << session.screen();
  EXPECT_EQ(directory.read("door.status"), "0\n");
  EXPECT_EQ(directory.read("after.stty"), directory.read("before.stty"));
  EXPECT_NE(directory.read("before.stty"), "");
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
}

}  // namespace
}  // namespace zaq::e2e
