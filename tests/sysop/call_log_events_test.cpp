// What the call log says of a call: its start (caller, drop file and kind, line and
// speed, local or remote and why), each way it can end, and failures with the
// message shown and the real cause, run the way the program runs them.
#include <csignal>

#include "call/call.h"
#include "core/door_state.h"
#include "core/failure.h"
#include "files/call_log.h"
#include "platform/end_signals.h"
#include "support/door_fixture.h"
#include "sysop/error_trap.h"
#include "sysop/hot_keys.h"
#include "sysop/time_limit.h"
#include "term/input.h"
#include "term/output.h"

namespace zaq::test {
namespace {

// The tests compare the text of the log in the temporary door directory, read back through
// events(). The cases of a table share one fixture, so each pass first clears what the one before
// it left behind, the log above all.
class CallLogEventsTest : public DoorTest {
 protected:
  // The log's lines without their timestamps.
  std::vector<std::string> events() {
    std::vector<std::string> lines;
    for (const std::string& line : readLines(callLogName)) {
      // The time stamp takes 19 characters and " node " six, so what is kept starts with the node,
      // or with "-" when the command tail gave none. The fixed date holds because the fake clock
      // starts at noon on that day and no test here moves it past midnight.
      EXPECT_TRUE(line.size() > 25 && line.substr(0, 11) == "2026-06-15T" &&
                  line.substr(19, 6) == " node ")
          << line;
      lines.push_back(line.substr(25));
    }
    return lines;
  }
  // The program from start-up to its end, as main runs it, with this command tail.
  bool runsToTheEnd(const std::string& tail) {
    // True only when runCall ends by the exception that ends the door; a plain return gives false
    // and fails the test.
    return endsDoor([&tail] {
      CommandLine commandLine;
      commandLine.tail = tail;
      runCall(commandLine);
    });
  }
  void writeDoorDef(const std::string& dropFile, const std::string& comPort) {
    // Seven items, one to a line. The first two make up the name logged for the sysop, and the
    // seventh, 30, is the door minutes.
    writeFile("DOOR.DEF",
              "Pat\r\nJones\r\n" + dropFile + "\r\n" + comPort + "\r\nTEST BBS\r\n5\r\n30\r\n");
  }
  // A line-per-value drop file for a colour caller of that name and speed.
  void writeDoorSys(const std::string& name, const std::string& speed, int lines = 31) {
    std::string text;
    // Lines without a value are still written, empty, because the door finds each value by its
    // line number.
    for (int number = 1; number <= lines; ++number)
      text += (number == 2    ? speed
               : number == 3  ? "8"
               : number == 10 ? name
               : number == 20 ? "GR"
                              : "") +
              "\r\n";
    writeFile("DOOR.SYS", text);
  }
};

TEST_F(CallLogEventsTest, AWholeCallFromStartToTheReturn) {
  writeDoorDef("DOOR.SYS", "COM1");
  writeDoorSys("JOHN SMITH", "2400");
  writeFile("HEADLINE.ZAQ", "one\r\n");
  // Queued before the door opens the line: FakeLine::open leaves scripted bytes alone, so they are
  // there when the door first reads.
  line.type(
      "C\r"
      "1\rC\r"
      "20\r");
  EXPECT_TRUE(runsToTheEnd("3 /C"));
  // The speed expected for the line is 19200, although the drop file says 2400, and the name given
  // in capitals is logged in mixed case.
  EXPECT_EQ(events(),
            (std::vector<std::string>{
                "3 call start: caller \"John Smith\", drop file DOOR.SYS (PCBoard DOOR.SYS), "
                "remote on line COM1 at 19200 bps",
                "3 caller's character set: cp437",
                "3 caller's screen: 24 rows, 80 columns (the default)",
                "3 call end: returned to the BBS",
            }));
}

TEST_F(CallLogEventsTest, ALocalCallSaysWhy) {
  struct Case {
    std::string comPort, name, speed, local;
  };
  const Case cases[] = {
      {"COM0", "JOHN SMITH", "2400", "local (DOOR.DEF names COM0)"},
      {"COM1", "JOHN SMITH", "0", "local (the drop file's speed \"0\" is below 1)"},
      {"COM1", "Sysop", "2400", "local (the sysop, with no carrier on COM1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local);
    resetCallState();
    std::filesystem::remove(callLogName);
    // Only the sysop's case goes without carrier; the other two have it and must be found local by
    // the port or the speed alone.
    line.carrier = c.name != "Sysop";
    writeDoorDef("DOOR.SYS", c.comPort);
    writeDoorSys(c.name, c.speed);
    // The call is local, so its keys come from the console and not from the line.
    console.type("C\r20\r");
    EXPECT_TRUE(runsToTheEnd(""));
    std::string caller = c.name == "Sysop" ? "Pat Jones" : "John Smith";
    EXPECT_EQ(events(), (std::vector<std::string>{
                            "- call start: caller \"" + caller +
                                "\", drop file DOOR.SYS (PCBoard DOOR.SYS), " + c.local,
                            "- call end: returned to the BBS",
                        }));
  }
  line.carrier = true;
}

TEST_F(CallLogEventsTest, EachWayACallEnds) {
  struct Case {
    std::string how;
    std::function<void()> end;
  };
  // Each label is the exact text expected after "call end: ". Where readLine gets no input, it
  // waits on the fake clock, so the five minutes of inactivity pass at once.
  const Case cases[] = {
      {"returned to the BBS", [] { returnToBbs(); }},
      {"inactivity, no input in 5 minutes", [] { readLine(); }},
      {"carrier lost",
       [this] {
         line.dropCarrier();
         printLine("x");
       }},
      {"hang-up signal SIGTERM",
       [] {
         endSignal = SIGTERM;
         readLine();
       }},
      {"time limit of 30 minutes",
       [this] {
         // 1801 seconds, one more than the 30 minutes the loop below allows.
         clock.advance(30 * 60 + 1);
         printLine("x");
       }},
      {"forced off by the sysop (the time set with F8 ran out)",
       [this] {
         // The press and the keys share one queue, but pollKey passes over hot keys, so "0" and
         // Enter are there to answer F8 once pollingPoint takes the press. The second added after
         // that puts the call past its new limit.
         console.pressHotKey(HotKey::F8);
         console.type("0\r");
         pollingPoint();
         clock.advance(1);
         printLine("x");
       }},
      {"failure 70, caller handed back to the BBS",
       [this] {
         line.type("C\r");
         handleError(code::PermissionDenied, "BONUS.ZAQ: Permission denied");
       }},
      {"failure 62, logged to ERRORS.DOR", [] { handleError(code::InputPastEnd); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    resetCallState();
    std::filesystem::remove(callLogName);
    line.carrier = true;
    startRemoteCall(false, false);
    // Set before startTimeLimit, and anew for each case: earlier cases have moved the clock on, so
    // the 30 minutes must count from now.
    doorConfig.doorMinutes = 30;
    startTimeLimit();
    EXPECT_TRUE(endsDoor([&] { c.end(); }));
    std::vector<std::string> lines = events();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "- call end: " + c.how);
    // The last line alone would not show an end logged twice, so the ends are counted too.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.find("call end") != std::string::npos; }),
        1);
  }
}

// Every failure: its code, the message on the screens and the real cause; a failure
// the caller survives ends nothing.
TEST_F(CallLogEventsTest, FailuresNameTheirCause) {
  startRemoteCall(false, false);
  line.type("C\r");
  // handleError returns here. If it ended the door instead, its exception would leave the test
  // body and fail the test.
  handleError(code::DeviceTimeout, "line /dev/ttyS0 took no byte for 30 seconds");
  EXPECT_EQ(events(), std::vector<std::string>{
                          "- failure 24, shown \" DEVICE TIMEOUT\": line /dev/ttyS0 took no "
                          "byte for 30 seconds"});
}

TEST_F(CallLogEventsTest, SetUpFailuresNameTheFileTheItemOrTheLine) {
  struct Case {
    std::string doorDef, dropFile, logged;
  };
  const std::string doorDef = "Pat\r\nJones\r\nDOOR.SYS\r\nCOM1\r\nTEST BBS\r\n5\r\n30\r\n";
  const Case cases[] = {
      {"", "",
       "failure 53, shown \"ERROR WITH DOOR's DEF FILE\": DOOR.DEF: No such file or directory"},
      {"Pat\r\nJones\r\nDOOR.SYS\r\nCOM1\r\nTEST BBS\r\n5\r\n", "",
       "failure 62, shown \"Error > 62 File >ZAQ Reader Date >06-15-2026 12:00:00\": DOOR.DEF ends "
       "before item 7 "
       "(door minutes); it needs 7 items"},
      {doorDef, "",
       "failure 53, shown \"ERROR WITH PCBoard.SYS FILE: DOOR.SYS\": DOOR.SYS: No such file or "
       "directory"},
      {doorDef, "x\r\n2400\r\n8\r\n",
       "failure 62, shown \"ERROR WITH PCBoard.SYS FILE: DOOR.SYS\": DOOR.SYS has only 3 lines; "
       "the door reads "
       "line 10"},
      {doorDef, "x\r\n",
       "failure 62, shown \"ERROR WITH PCBoard.SYS FILE: DOOR.SYS\": DOOR.SYS has only 1 line; the "
       "door reads line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    resetCallState();
    std::filesystem::remove(callLogName);
    // A file left by an earlier case would hide the missing one a later case is about.
    std::filesystem::remove("DOOR.DEF");
    std::filesystem::remove("DOOR.SYS");
    if (!c.doorDef.empty()) writeFile("DOOR.DEF", c.doorDef);
    if (!c.dropFile.empty()) writeFile("DOOR.SYS", c.dropFile);
    EXPECT_TRUE(runsToTheEnd("2"));
    std::vector<std::string> lines = events();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "2 " + c.logged);
    // rfind from position 0 matches only at the start, so the rest of the end line is left
    // unchecked.
    EXPECT_EQ(lines[1].rfind("2 call end: failure ", 0), 0u) << lines[1];
  }
}

}  // namespace
}  // namespace zaq::test
