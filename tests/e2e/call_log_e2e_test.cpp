// The call log and standard error of the built door as a BBS runs it: a whole call
// and a hang-up on a pseudo-terminal line, and set-up failures of a door without a
// sysop screen, each told with its real cause, never on the caller's line.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "e2e/door_process.h"

namespace zaq::e2e {
namespace {

// The log's lines without their "yyyy-mm-ddThh:mm:ss " timestamps, which are checked.
std::vector<std::string> logEvents(const DoorDirectory& directory) {
  std::vector<std::string> events;
  std::istringstream log(directory.read("ZAQREAD.LOG"));
  const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d )");
  for (std::string line; std::getline(log, line);) {
    EXPECT_TRUE(std::regex_search(line, stamp, std::regex_constants::match_continuous)) << line;
    events.push_back(line.substr(20));
  }
  return events;
}

TEST(CallLog, AWholeCallAndACallerWhoHangsUp) {
  for (bool hangsUp : {false, true}) {
    SCOPED_TRACE(hangsUp ? "hangs up" : "returns");
    DoorDirectory directory;
    CallerLine caller;
    directory.write("HEADLINE.ZAQ", dosLines(numberedLines("HEADLINE", 3)));
    directory.write("DOOR.DEF", doorDef("DOOR.SYS", caller.devicePath()));
    directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
    DoorProcess door(directory, {"1"});
    ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();
    caller.type("C\r");
    ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
    if (hangsUp) {
      caller.hangUp();
    } else {
      caller.type("20\r");
      ASSERT_TRUE(caller.waitFor(farewell)) << caller.received();
    }
    EXPECT_EQ(door.waitForExit(), 0);
    // A pseudo-terminal of 0 rows and 0 columns tells no size.
    const std::string passedOver =
        "node 1 caller's screen: the line's terminal gives 0 rows, 0 columns, outside 20 to 255 "
        "rows and 40 to 255 columns; not used";
    EXPECT_EQ(
        logEvents(directory),
        (std::vector<std::string>{
            "node 1 call start: caller \"John Smith\", drop file DOOR.SYS (PCBoard "
            "DOOR.SYS), remote on line " +
                caller.devicePath() + " at 2400 bps",
            "node 1 caller's character set: cp437", passedOver,
            "node 1 caller's screen: 24 rows, 80 columns (the default)",
            hangsUp ? "node 1 call end: carrier lost" : "node 1 call end: returned to the BBS"}));
  }
}

// A port another program listens on already.
struct BusyPort {
  BusyPort() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd, 1) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port = ntohs(address.sin_port);
  }
  ~BusyPort() { close(fd); }
  int fd = -1;
  int port = 0;
};

// Each set-up failure a door without a sysop screen can meet: the caller gets nothing,
// standard error says what failed and why, the log has the failure and the call's end.
TEST(CallLog, SetUpFailuresOfAHeadlessDoorAreToldOnStandardErrorAndLogged) {
  BusyPort busy;
  ASSERT_NE(busy.port, 0);
  const std::string busyLine = "TELNET:" + std::to_string(busy.port);
  struct Case {
    std::string name;
    std::string doorDef;   // empty: none
    std::string dropFile;  // DOOR.SYS; empty: none
    std::string told;      // on standard error, after "zaqreader: "
    std::string logged;    // the log's failure line, or its end for a call that was not a failure
  };
  const std::string caller = pcboardDropFile("JOHN SMITH", "2400");
  const Case cases[] = {
      {"missing DOOR.DEF", "", "",
       "ERROR WITH DOOR's DEF FILE (failure 53: DOOR.DEF: No such file or directory)",
       "failure 53, shown \"ERROR WITH DOOR's DEF FILE\": DOOR.DEF: No such file or directory"},
      {"six items", "Pat\r\nJones\r\nDOOR.SYS\r\nSTDIO\r\nTEST BBS\r\n5\r\n", caller,
       "Error > 62 File >ZAQ Reader Date >",
       "DOOR.DEF ends before item 7 (door minutes); it needs 7 items"},
      {"missing drop file", doorDef("DOOR.SYS", "STDIO"), "",
       "ERROR WITH PCBoard.SYS FILE: DOOR.SYS (failure 53: DOOR.SYS: No such file or directory)",
       "failure 53, shown \"ERROR WITH PCBoard.SYS FILE: DOOR.SYS\": DOOR.SYS: No such file or "
       "directory"},
      {"speed 0", doorDef("DOOR.SYS", "STDIO"), pcboardDropFile("JOHN SMITH", "0"),
       "the call is local (line STDIO, caller's speed \"0\") but the door has no sysop terminal: "
       "it ended",
       "call end: a local call on a door without a sysop terminal, which nobody can answer"},
      {"empty speed", doorDef("DOOR.SYS", "STDIO"), pcboardDropFile("JOHN SMITH", ""),
       "the call is local (line STDIO, caller's speed \"\") but the door has no sysop terminal: it "
       "ended",
       "call end: a local call on a door without a sysop terminal, which nobody can answer"},
      {"unknown line", doorDef("DOOR.SYS", "COM5"), caller,
       "ERRROR WITH RBBS's MESSAGE FILE DOOR.SYS (failure 64: cannot open line \"COM5\": not a "
       "line name the "
       "door knows)",
       "failure 64, shown \"ERRROR WITH RBBS's MESSAGE FILE DOOR.SYS\": cannot open line \"COM5\": "
       "not a line "
       "name the door knows"},
      {"missing device", doorDef("DOOR.SYS", "/dev/zaq-no-such-line"), caller,
       "(failure 64: cannot open line /dev/zaq-no-such-line: No such file or directory)",
       "cannot open line /dev/zaq-no-such-line: No such file or directory"},
      {"port in use", doorDef("DOOR.SYS", busyLine), caller,
       "(failure 64: cannot listen on 127.0.0.1 port " + std::to_string(busy.port) +
           ": Address already in use)",
       "cannot listen on 127.0.0.1 port " + std::to_string(busy.port) + ": Address already in use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorDirectory directory;
    if (!c.doorDef.empty()) directory.write("DOOR.DEF", c.doorDef);
    if (!c.dropFile.empty()) directory.write("DOOR.SYS", c.dropFile);
    directory.write("caller.out", "");  // the door's standard input and output
    DoorProcess door(directory, {"2"}, DoorProcess::User::Same, {"caller.out", "stderr.out"});
    EXPECT_EQ(door.waitForExit(), 0);
    EXPECT_EQ(directory.read("caller.out"), "");
    std::string told = directory.read("stderr.out");
    EXPECT_NE(told.find("zaqreader: "), std::string::npos) << told;
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    std::vector<std::string> events = logEvents(directory);
    ASSERT_FALSE(events.empty());
    std::string log;
    for (const std::string& event : events) log += event + "\n";
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(events.back().rfind("node 2 call end: ", 0), 0u) << log;
  }
}

// Text from the drop file and the command line that holds control characters (an
// ANSI clear-screen, 8-bit CSI, UTF-8 CSI) reaches standard error and the log with
// each of them as '?'.
TEST(CallLog, OutsideTextReachesStandardErrorAndTheLogWithoutControls) {
  const std::string hostile =
      "\x1b[2J\x9b"
      "2J\xc2\x9b"
      "2J";
  const std::string shown = "?[2J?2J?2J";
  std::string rbbsRecord(128, ' ');
  rbbsRecord.replace(
      0, 31, ("JOHN" + hostile + std::string(31, 'X')).substr(0, 31));  // no blank in the name
  rbbsRecord.replace(59, 4, "2400");
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string dropFileName, dropFile;
    std::string told;  // in the note on standard error
  };
  const Case cases[] = {
      {"the speed of a local call",
       {},
       "DOOR.SYS",
       pcboardDropFile("JOHN SMITH", "0" + hostile),
       "caller's speed \"0" + shown},
      {"a name without a blank", {}, "MESSAGES", rbbsRecord + rbbsRecord, "JOHN" + shown},
      {"a --line value",
       {"--line", "COM9" + hostile},
       "DOOR.SYS",
       pcboardDropFile("JOHN SMITH", "2400"),
       "COM9" + shown},
      {"DOOR32.SYS line 2",
       {"--drop-file", "door32.sys", "--line", "DOOR32"},
       "door32.sys",
       "2\n" + hostile + "\n38400\nTest BBS 1.0\n7\nJohn Smith\nhandle\n100\n60\n1\n1\n",
       shown},
      {"a --drop-file value", {"--drop-file", "NONE" + hostile}, "DOOR.SYS", "", "NONE" + shown},
      {"a --door-dir value",
       {"--door-dir", "/nonexistent" + hostile},
       "DOOR.SYS",
       "",
       "/nonexistent" + shown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorDirectory directory;
    directory.write("DOOR.DEF", doorDef(c.dropFileName, "STDIO"));
    if (!c.dropFile.empty()) directory.write(c.dropFileName, c.dropFile);
    directory.write("caller.out", "");
    DoorProcess door(directory, c.arguments, DoorProcess::User::Same, {"caller.out", "stderr.out"});
    EXPECT_EQ(door.waitForExit(), c.name == "a --door-dir value" ? 2 : 0);
    const std::string told = directory.read("stderr.out");
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    const std::string log = directory.exists("ZAQREAD.LOG") ? directory.read("ZAQREAD.LOG") : "";
    for (const std::string* text : {&told, &log})
      for (char byte : *text)
        EXPECT_TRUE(byte == '\n' || (byte >= 32 && byte < 127))
            << static_cast<int>(static_cast<unsigned char>(byte)) << " in " << *text;
  }
}

// The sysop's terminal is one curses cannot drive (TERM unknown or unset): the call
// runs without the sysop's screen, and that is said once on standard error and logged.
TEST(CallLog, ATerminalTypeNobodyKnowsIsSaidOnce) {
  const char* before = std::getenv("TERM");
  const std::string kept = before ? before : "";
  for (const char* type : {"zaq-no-such-terminal", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(type ? type : "TERM unset");
    const std::string why =
        type ? "the terminal type \"" + std::string(type) + "\" is unknown" : "TERM is not set";
    DoorDirectory directory;
    CallerLine caller, sysopsTerminal;
    directory.write("HEADLINE.ZAQ", dosLines(numberedLines("HEADLINE", 3)));
    directory.write("DOOR.DEF", doorDef("DOOR.SYS", caller.devicePath()));
    directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
    if (type)
      setenv("TERM", type, 1);
    else
      unsetenv("TERM");
    DoorProcess door(directory, {}, DoorProcess::User::Same,
                     {sysopsTerminal.devicePath(), "stderr.out"});
    if (before)
      setenv("TERM", kept.c_str(), 1);
    else
      unsetenv("TERM");
    ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();
    caller.type("C\r");
    ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
    caller.type("20\r");
    EXPECT_TRUE(caller.waitFor(farewell)) << caller.received();
    EXPECT_EQ(door.waitForExit(), 0);
    EXPECT_EQ(directory.read("stderr.out"),
              "zaqreader: " + why + ", so the sysop's screen is off for this call\n");
    const std::vector<std::string> events = logEvents(directory);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], "node - " + why + ", so the sysop's screen is off for this call");
  }
}

// Under STDIO a host may join standard error to the caller's connection: then the
// failure goes to the log only, and the caller still gets nothing.
TEST(CallLog, StandardErrorThatIsTheCallersLineGetsNothing) {
  for (bool withDoorDef : {false, true}) {
    SCOPED_TRACE(withDoorDef ? "missing drop file" : "missing DOOR.DEF");
    DoorDirectory directory;
    if (withDoorDef) directory.write("DOOR.DEF", doorDef("DOOR.SYS", "STDIO"));
    directory.write("caller.out", "");
    DoorProcess door(directory, {}, DoorProcess::User::Same, {"caller.out", "caller.out"});
    EXPECT_EQ(door.waitForExit(), 0);
    EXPECT_EQ(directory.read("caller.out"), "");
    std::vector<std::string> events = logEvents(directory);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[0].find("No such file or directory"), std::string::npos) << events[0];
  }
}

}  // namespace
}  // namespace zaq::e2e
