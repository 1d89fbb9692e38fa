// The caller's screen in calls of the built door: a telnet caller's window size (NAWS)
// before and during the call, a Standard I/O host's pseudo-terminal (its size and a
// resize), LINES and COLUMNS, DOOR.SYS line 21 and the nonsense some hosts report, each
// as the page that follows shows it and the call log names it; and a 7-bit ASCII
// caller's whole call, in which no byte above 127 reaches the line.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cstdlib>
#include <optional>

#include "e2e/door_process.h"
#include "e2e/telnet_caller.h"

namespace zaq::e2e {
namespace {

using namespace std::string_literals;

constexpr unsigned char WILL = 251, DO = 253, SB = 250, SE = 240, echoOption = 1, goAheadOption = 3,
                        windowSizeOption = 31;

// A NAWS report: the width, then the height, two bytes each.
std::string windowSize(int columns, int rows) {
  std::string bytes = iac(SB, windowSizeOption);
  for (int value : {columns, rows}) {
    bytes += static_cast<char>(value >> 8);
    bytes += static_cast<char>(value & 0xFF);
  }
  return bytes + iac(SE);
}

// The page prompt as it is placed on the caller's screen.
std::string promptAt(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H" + continuePrompt;
}

// The page on the screen now (from the last clearing on): bulletin lines `first` to
// `last`, then the prompt at `row` and `column`.
struct Page {
  int first, last, row, column;
};
void expectPage(const std::string& received, const Page& page) {
  const std::string shown = received.substr(received.rfind('\f'));
  auto line = [](int n) { return "HEADLINE LINE " + std::to_string(n) + "\r"; };
  EXPECT_NE(shown.find(line(page.first)), std::string::npos) << shown;
  EXPECT_EQ(shown.find(line(page.first - 1)), std::string::npos) << shown;
  EXPECT_NE(shown.find(line(page.last)), std::string::npos) << shown;
  EXPECT_EQ(shown.find(line(page.last + 1)), std::string::npos) << shown;
  EXPECT_NE(shown.find(promptAt(page.row, page.column)), std::string::npos) << shown;
}

// The environment a host gives the door, restored when the test ends.
class Environment {
 public:
  Environment(const char* lines, const char* columns) {
    set("LINES", lines);
    set("COLUMNS", columns);
  }
  ~Environment() {
    unsetenv("LINES");
    unsetenv("COLUMNS");
  }

 private:
  static void set(const char* name, const char* value) {
    value ? setenv(name, value, 1) : unsetenv(name);
  }
};

// A caller on 100 columns by 40 rows: pages of 40 rows; resized to 80 by 25, the next
// page has 25; a report of 1 by 1 is passed over, and the page after it is 24 rows.
TEST(ScreenCall, ATelnetCallersWindowSizeBeforeAndDuringTheCall) {
  Environment none(nullptr, nullptr);
  DoorDirectory directory;
  directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
  directory.write("HEADLINE.ZAQ", dosLines(numberedLines("HEADLINE", 100)));
  std::unique_ptr<DoorProcess> door;
  const int port = startListeningDoor(directory, telnetDoorDef, door, {"--screen", "auto"});
  ASSERT_NE(port, 0) << "the door did not listen";
  TelnetCaller caller(port);
  caller.send(iac(DO, echoOption) + iac(DO, goAheadOption) + iac(WILL, windowSizeOption) +
              windowSize(100, 40));
  ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.shown();
  caller.send("C\r\n");
  ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.shown();
  caller.send("1\r\n");
  ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.shown();
  expectPage(caller.shown(), {1, 36, 40, 38});

  caller.send(windowSize(80, 25) + "C\r\n");  // resized while the page was shown
  ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.shown();
  expectPage(caller.shown(), {37, 58, 25, 28});

  caller.send(windowSize(1, 1) + "C\r\n");  // NetRunner's nonsense
  ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.shown();
  expectPage(caller.shown(), {59, 79, 24, 28});
  caller.send("Q\r\n");
  ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.shown();
  caller.send("20\r\n");
  ASSERT_TRUE(caller.waitFor(farewell)) << caller.shown();
  EXPECT_EQ(door->waitForExit(5), 0);

  const std::string log = directory.read("ZAQREAD.LOG");
  std::size_t at = 0;
  for (const std::string& event :
       {"caller's screen: 40 rows, 100 columns (telnet NAWS)"s,
        "caller's screen now: 25 rows, 80 columns (telnet NAWS)"s,
        "caller's screen: telnet NAWS gives 1 row, 1 column, outside 20 to 255 rows and 40 to 255 "
        "columns; not used"s,
        "caller's screen now: 24 rows, 80 columns (the default)"s}) {
    at = log.find(event, at);
    EXPECT_NE(at, std::string::npos) << event << "\n" << log;
  }
}

// Standard I/O on a pseudo-terminal, as Synchronet and ENiGMA run a door: the
// terminal's size first, then LINES and COLUMNS, then DOOR.SYS line 21; a 0x0 terminal
// (Maximus) is passed over; without --screen the page is the 24-row one. A resize of
// the terminal (which sends the door SIGWINCH) shows at the next page.
TEST(ScreenCall, AStandardIoHostsTerminalEnvironmentAndDropFile) {
  struct Case {
    const char* what;
    winsize terminal;
    const char* lines;
    const char* columns;
    std::string pageLength;
    std::vector<std::string> screen;
    Page firstPage;
    std::string logged;
    std::optional<winsize> resizedTo;
    Page nextPage;
  } cases[] = {
      {"the terminal",
       {30, 90, 0, 0},
       "50",
       "132",
       "40",
       {"--screen", "auto"},
       {1, 26, 30, 33},
       "caller's screen: 30 rows, 90 columns (the line's terminal)",
       winsize{50, 132, 0, 0},
       {27, 73, 50, 54}},
      {"Maximus's 0x0 terminal",
       {0, 0, 0, 0},
       "50",
       "132",
       "40",
       {"--screen=auto"},
       {1, 46, 50, 54},
       "caller's screen: the line's terminal gives 0 rows, 0 columns",
       std::nullopt,
       {0, 0, 0, 0}},
      {"DOOR.SYS line 21",
       {0, 0, 0, 0},
       nullptr,
       nullptr,
       "40",
       {"--screen", "AUTO"},
       {1, 36, 40, 28},
       "caller's screen: 40 rows, 80 columns (DOOR.SYS line 21)",
       std::nullopt,
       {0, 0, 0, 0}},
      {"without --screen",
       {30, 90, 0, 0},
       "50",
       "132",
       "40",
       {},
       {1, 20, 24, 28},
       "caller's screen: 30 rows, 90 columns (the line's terminal)",
       std::nullopt,
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Environment environment(c.lines, c.columns);
    DoorDirectory directory;
    directory.write("HEADLINE.ZAQ", dosLines(numberedLines("HEADLINE", 100)));
    directory.write("DOOR.DEF", doorDef("DOOR.SYS", "STDIO"));
    std::string dropFile = pcboardDropFile("JOHN SMITH", "2400");
    dropFile.replace(dropFile.find("GR\r\n\r\n") + 4, 0, c.pageLength);
    directory.write("DOOR.SYS", dropFile);
    CallerLine caller;
    ASSERT_EQ(ioctl(caller.deviceFd(), TIOCSWINSZ, &c.terminal), 0);
    DoorStreams onTerminal;
    onTerminal.standardIo = caller.devicePath();
    std::vector<std::string> arguments = c.screen;
    arguments.push_back("2");
    DoorProcess door(directory, arguments, DoorProcess::User::Same, onTerminal);
    ASSERT_TRUE(caller.waitFor(continuePrompt));
    caller.type("C\r");
    ASSERT_TRUE(caller.waitFor(choicePrompt));
    caller.type("1\r");
    ASSERT_TRUE(caller.waitFor(continuePrompt));
    expectPage(caller.received(), c.firstPage);
    if (c.resizedTo) {
      ASSERT_EQ(ioctl(caller.deviceFd(), TIOCSWINSZ, &*c.resizedTo), 0);
      caller.type("C\r");
      ASSERT_TRUE(caller.waitFor(continuePrompt));
      expectPage(caller.received(), c.nextPage);
    }
    caller.type("Q\r");
    ASSERT_TRUE(caller.waitFor(choicePrompt));
    caller.type("20\r");
    ASSERT_TRUE(caller.waitFor(farewell));
    EXPECT_EQ(door.waitForExit(), 0);
    EXPECT_NE(directory.read("ZAQREAD.LOG").find(c.logged), std::string::npos)
        << directory.read("ZAQREAD.LOG");
  }
}

// Synchronet's 7-bit terminal (DOOR.SYS line 20 "7E"): the whole call in ASCII, the
// menu's bars as '#', a bulletin's accents dropped.
TEST(ScreenCall, AnAsciiCallerReceivesNoByteAbove127) {
  DoorDirectory directory;
  CallerLine caller;
  prepareCall(directory, caller);
  std::string dropFile = pcboardDropFile("JOHN SMITH", "2400");
  dropFile.replace(dropFile.find("GR\r\n"), 2, "7E");
  directory.write("DOOR.SYS", dropFile);
  directory.write("HEADLINE.ZAQ", dosLines({"HEADLINE LINE 1 caf\x82",
                                            "HEADLINE LINE 2 \xdb\xb0\x9c", "HEADLINE LINE 3"}));
  DoorProcess door(directory, {"2"});
  ASSERT_TRUE(caller.waitFor("Use COLOR (Y/N)? ")) << caller.received();
  caller.type("N\r");
  readHeadlinesAndReturn(caller);
  EXPECT_EQ(door.waitForExit(), 0);
  const std::string& received = caller.received();
  for (unsigned char byte : received) ASSERT_LT(byte, 128) << received;
  EXPECT_NE(received.find(std::string(60, '#')), std::string::npos);
  EXPECT_NE(received.find("HEADLINE LINE 1 cafe\r\nHEADLINE LINE 2 ##L\r\n"), std::string::npos)
      << received;
  EXPECT_NE(directory.read("ZAQREAD.LOG")
                .find("caller's character set: ascii (DOOR.SYS line 20 says 7E)"),
            std::string::npos);
}

}  // namespace
}  // namespace zaq::e2e
