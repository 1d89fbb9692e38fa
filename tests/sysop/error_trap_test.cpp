// The error trap: every code of its table, the set-up messages by stage, the log
// record and ERRORS.DOR, failures inside the trap, and real failures met in set-up,
// in a bulletin and on the line, handled the way the program handles them.
#include "sysop/error_trap.h"

#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "call/call.h"
#include "core/door_state.h"
#include "core/failure.h"
#include "files/open_files.h"
#include "reader/reader.h"
#include "setup/drop_files.h"
#include "setup/start_up.h"
#include "support/door_fixture.h"
#include "sysop/time_limit.h"
#include "term/terminal_state.h"

namespace zaq::test {
namespace {

const std::string pagePromptText = "PRESS (C)ONTINUE OR (Q)UIT";

// Splits the log at each CR LF, so "a\r\nb\r\n" gives two records and leaves start at 6, the size
// of the log. Bytes after the last line end are not returned but fail the expectation, which is
// how a half-written record shows up. An empty log gives no records.
std::vector<std::string> recordsOf(const std::string& log) {
  std::vector<std::string> records;
  std::size_t start = 0;
  for (std::size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2)
    records.push_back(log.substr(start, end - start));
  EXPECT_EQ(start, log.size()) << "a record without its line end";
  return records;
}

class ErrorTrapTest : public DoorTest {
 protected:
  // The whole program as main runs it, from start-up to the end of the door.
  bool runsToTheEnd() {
    // A failure in set-up is caught only to carry its code into the menu loop, where 0 means that
    // there is none. The loop stands outside the try, so what it throws is not caught here and
    // reaches endsDoor.
    return endsDoor([] {
      int setUpFailure = 0;
      try {
        startUp({});
        finishSetup();
      } catch (const ReturnToMenu&) {
      } catch (const DoorFailure& failure) {
        setUpFailure = failure.code;
      }
      runMainMenuLoop(setUpFailure);
    });
  }
  // Seven lines, of which only the third, the path of the drop file, differs between tests. The
  // test of a short DOOR.DEF relies on this count: it leaves out the last line.
  void writeDoorDef(const std::string& dropFilePath) {
    writeFile("DOOR.DEF",
              "Pat\r\nJones\r\n" + dropFilePath + "\r\nCOM1\r\nTEST BBS\r\n5\r\n30\r\n");
  }
  // A line-per-value drop file: 2400 bit/s, 8 bits, JOHN SMITH, no colour.
  void writeDoorSys() {
    std::string text;
    for (int number = 1; number <= 31; ++number) {
      const char* value = number == 2    ? "2400"
                          : number == 3  ? "8"
                          : number == 10 ? "JOHN SMITH"
                                         : "";
      text += std::string(value) + "\r\n";
    }
    writeFile("DOOR.SYS", text);
  }
  // Looks at the DTR bit alone, so other bits in the same write don't matter. One such write is
  // enough, even if a later one clears the bit. 1020 is the modem control port that these tests
  // use.
  bool dtrWasRaised() const {
    for (auto [address, value] : line.registerWrites)
      if (address == 1020 && (value & modemControlDtr)) return true;
    return false;
  }
  bool logged() { return std::filesystem::exists(directory / "ERRORS.DOR"); }
};

TEST_F(ErrorTrapTest, EveryCodeOfTheTable) {
  // asksPagePrompt says that the message is followed by the page prompt; handsBack says that the
  // door ends with DTR raised unless Q was answered at that prompt.
  struct Row {
    int code;
    const char* message;
    bool asksPagePrompt;
    bool handsBack;
  } rows[] = {
      {5, "ILLEGAL FUNCTION CALL", true, true},    {6, "OVERFLOW", false, true},
      {9, "SUBSCRIPT OUT OF RANGE", false, true},  {11, "DIVISION BY ZERO", true, false},
      {24, " DEVICE TIMEOUT", true, false},        {25, "DEVICE FAULT", false, true},
      {27, "OUT OF PAPER", true, false},           {52, "BAD FILE NAME OR NUMBER", true, false},
      {53, "FILE NOT FOUND", true, false},         {54, "BAD FILE MODE", true, false},
      {55, "FILE ALREADY OPEN", true, false},      {58, "FILE ALREADY EXISTS", true, false},
      {70, "PERMISSION DENIED", true, true},       {71, "DISK NOT READY", true, false},
      {75, "PATH/FILE ACCESS ERROR", true, false}, {76, "PATH NOT FOUND", true, false},
  };
  for (const Row& row : rows) {
    for (const char* answer : {"C", "Q"}) {
      SCOPED_TRACE(std::to_string(row.code) + " answered " + answer);
      // Each pass needs a new call, because the checks below count closes and register writes and
      // compare the sent text from its first byte.
      freshRemoteCall(false, false);
      // The answer is typed ahead, before the trap runs. Rows without a prompt get no input, and
      // both of their passes must end alike.
      if (row.asksPagePrompt) line.type(std::string(answer) + "\r");
      bool ended = false, toMenu = false;
      // handleError has three ways out: it returns and the door goes on, it throws DoorEnded, or
      // it throws ReturnToMenu. Both flags staying false means that it returned.
      try {
        handleError(row.code);
      } catch (const DoorEnded&) {
        ended = true;
      } catch (const ReturnToMenu&) {
        toMenu = true;
      }
      EXPECT_EQ(line.sent.substr(0, std::string(row.message).size() + 2),
                std::string(row.message) + "\r\n");
      EXPECT_EQ(line.sent.find(pagePromptText) != std::string::npos, row.asksPagePrompt);
      // Q wins over handsBack. Code 5 answered C ends the door with DTR raised, but answered Q it
      // goes to the menu with the line still open. Code 11 answered C just returns, and code 6
      // ends the door without asking.
      bool quitAtPrompt = row.asksPagePrompt && answer == std::string("Q");
      EXPECT_EQ(toMenu, quitAtPrompt);
      EXPECT_EQ(ended, row.handsBack && !quitAtPrompt);
      EXPECT_EQ(dtrWasRaised(), ended);
      EXPECT_EQ(line.closes, ended ? 1 : 0);
      EXPECT_FALSE(logged());
    }
  }
}

TEST_F(ErrorTrapTest, DeviceIoErrorIsIgnored) {
  // Snoop is on, so a message would show on the local screen as well as on the line; both must
  // stay empty.
  startRemoteCall(true, false);
  handleError(code::DeviceIoError);
  EXPECT_EQ(line.sent, "");
  EXPECT_EQ(console.written, "");
  EXPECT_FALSE(logged());
}

TEST_F(ErrorTrapTest, SetUpMessagesByStageOnTheLocalScreenOnly) {
  struct Case {
    std::optional<DropFileKind> kind;  // none: DOOR.DEF's stage
    int code;
    const char* message;
  } cases[] = {
      {std::nullopt, 53, "ERROR WITH DOOR's DEF FILE"},
      {std::nullopt, 71, "DISK NOT READY"},
      {DropFileKind::PcboardSys, 53, "ERROR WITH PCBoard.SYS FILE: C:\\PCB\\PCBOARD.SYS"},
      {DropFileKind::CallinfoBbs, 62,
       "ERROR WITH WILDCAT'S CALLINFO.BBS FILE C:\\PCB\\PCBOARD.SYS"},
      {DropFileKind::DorinfoDef, 24, "ERRROR WITH DORINFOx.DEF FILE C:\\PCB\\PCBOARD.SYS"},
      {DropFileKind::RbbsRecord, 64, "ERRROR WITH RBBS's MESSAGE FILE C:\\PCB\\PCBOARD.SYS"},
      {DropFileKind::Door32Sys, 62, "ERROR WITH DOOR32.SYS FILE C:\\PCB\\PCBOARD.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    freshCase();
    // The path is the same in each case, so the choice of message can come only from the stage and
    // the code, not from the file's name.
    doorConfig.dropFilePath = "C:\\PCB\\PCBOARD.SYS";
    doorConfig.modemControlPort = 1020;
    // In DOOR.DEF's stage code 53 has a message of its own while 71 shows its usual text. In a
    // drop file's stage the file's message replaces even that of code 24, which outside set-up
    // shows DEVICE TIMEOUT and asks the page prompt.
    setupStage = c.kind ? dropFileStage(*c.kind) : SetupStage::DoorDef;
    EXPECT_TRUE(endsDoor([&] { handleError(c.code); }));
    EXPECT_EQ(console.written, std::string(c.message) + "\n");
    EXPECT_EQ(line.sent, "");
    EXPECT_TRUE(dtrWasRaised());
    EXPECT_FALSE(logged());
  }
}

TEST_F(ErrorTrapTest, UnlistedFailureIsShownLoggedAndEndsTheDoor) {
  startRemoteCall(true, false);
  // Month, day, hour, minute and second all have one digit here, so the record shows that each is
  // padded to two.
  clock.setDate(2026, 3, 7);
  clock.setTime(9, 5, 4);
  const std::string record = "Error > 62 File >ZAQ Reader Date >03-07-2026 09:05:04";
  EXPECT_EQ(logRecord(62), record);
  EXPECT_TRUE(endsDoor([] { handleError(62); }));
  EXPECT_EQ(line.sent, record + "\r\n");
  EXPECT_EQ(console.written, record + "\n");
  EXPECT_EQ(line.closes, 1);
  // Unlike the codes that hand back, an unlisted failure closes the line without touching the DTR
  // register.
  EXPECT_TRUE(line.registerWrites.empty());
  EXPECT_EQ(readFile("ERRORS.DOR"), record + "\r\n");
}

TEST_F(ErrorTrapTest, TwoRunsLeaveTwoRecordsTheOlderFirst) {
  writeFile("ERRORS.DOR", "Error > 99 File >ZAQ Reader Date >01-01-2026 00:00:00\r\n");
  startRemoteCall(false, false);
  EXPECT_TRUE(endsDoor([] { handleError(62); }));
  // An hour on from 12:00:00, so the two records differ in time as well as in code. The new call
  // that follows resets neither the clock nor the log.
  clock.advance(3600);
  freshRemoteCall(false, false);
  EXPECT_TRUE(endsDoor([] { handleError(200); }));
  EXPECT_EQ(recordsOf(readFile("ERRORS.DOR")),
            (std::vector<std::string>{"Error > 99 File >ZAQ Reader Date >01-01-2026 00:00:00",
                                      "Error > 62 File >ZAQ Reader Date >06-15-2026 12:00:00",
                                      "Error > 200 File >ZAQ Reader Date >06-15-2026 13:00:00"}));
}

// Either check could end the door before the record is written; the record comes first.
TEST_F(ErrorTrapTest, TheRecordIsLoggedWhenTimeIsUpOrTheCarrierIsGone) {
  startRemoteCall(false, false);
  startTimeLimit();  // no minutes: over at the next second
  clock.advance(5);
  line.dropCarrier();
  EXPECT_TRUE(endsDoor([] { handleError(62); }));
  EXPECT_EQ(recordsOf(readFile("ERRORS.DOR")).size(), 1u);
  EXPECT_EQ(line.sent.find("TIME LIMIT EXCEEDED!"), std::string::npos);
}

TEST_F(ErrorTrapTest, ALogThatCannotBeWrittenEndsWithoutTheRecord) {
  // A directory in the log's place cannot be opened for writing, even by root, whom a read-only
  // file would not stop.
  std::filesystem::create_directory(directory / "ERRORS.DOR");
  startRemoteCall(false, false);
  EXPECT_TRUE(endsDoor([] { handleError(62); }));
  EXPECT_TRUE(std::filesystem::is_directory(directory / "ERRORS.DOR"));
  EXPECT_EQ(line.closes, 1);
}

TEST_F(ErrorTrapTest, AFailureInsideTheTrapEndsTheDoorAtOnce) {
  startRemoteCall(false, false);
  // This send fails whenever it is called, so the trap already fails on its own message, before it
  // can ask for an answer.
  line.beforeSend = [](std::string_view) { throw DoorFailure(code::DeviceTimeout); };
  line.type("C\r");
  EXPECT_TRUE(endsDoor([] { handleError(code::DeviceTimeout); }));
  EXPECT_EQ(line.bytesWaiting(), 2);  // the page prompt never read its answer
  EXPECT_TRUE(line.registerWrites.empty());
  EXPECT_FALSE(logged());
}

TEST_F(ErrorTrapTest, SetUpFailuresOfEachDropFileShowTheirPath) {
  struct Case {
    const char* dropFilePath;
    const char* message;
  } cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", "ERROR WITH PCBoard.SYS FILE: C:\\PCB\\PCBOARD.SYS"},
      {"CALLINFO.BBS", "ERROR WITH WILDCAT'S CALLINFO.BBS FILE CALLINFO.BBS"},
      {"DORINFO1.DEF", "ERRROR WITH DORINFOx.DEF FILE DORINFO1.DEF"},
      {"MESSAGES", "ERRROR WITH RBBS's MESSAGE FILE MESSAGES"},
      {"/sbbs/node1/door32.sys", "ERROR WITH DOOR32.SYS FILE /sbbs/node1/door32.sys"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropFilePath);
    freshCase();
    // Only DOOR.DEF is written; the drop file that it names does not exist. DOOR.DEF has been read
    // by then, so the port is known and DTR can be raised.
    writeDoorDef(c.dropFilePath);
    EXPECT_TRUE(runsToTheEnd());
    EXPECT_EQ(console.written, std::string(c.message) + "\n");
    EXPECT_TRUE(dtrWasRaised());
    EXPECT_FALSE(logged());
  }
}

TEST_F(ErrorTrapTest, AnRbbsNameWithoutABlankShowsTheRbbsMessage) {
  std::string record(128, ' ');
  record.replace(0, 31, std::string(31, 'X'));  // 31 letters: the name cannot be split
  // A valid speed at offset 59 leaves the name as the one thing wrong with the record.
  record.replace(59, 4, "2400");
  writeDoorDef("MESSAGES");
  // The record under test is the second one, at byte 128, after a blank record of the same length.
  writeFile("MESSAGES", std::string(128, ' ') + record);
  EXPECT_TRUE(runsToTheEnd());
  EXPECT_EQ(console.written, "ERRROR WITH RBBS's MESSAGE FILE MESSAGES\n");
  EXPECT_TRUE(line.openedWith.empty());
  EXPECT_TRUE(dtrWasRaised());
  EXPECT_FALSE(logged());
}

TEST_F(ErrorTrapTest, ALineThatCannotBeOpenedShowsTheRbbsMessage) {
  writeDoorDef("DOOR.SYS");
  writeDoorSys();
  // The fake line refuses exactly this string, which holds the 2400 and the 8 from DOOR.SYS. The
  // comparison with openedWith below proves that the door asked for it, so the failure is that of
  // the open.
  line.openFailure = "COM1:2400,N,8,1,CS,DS,CD";
  EXPECT_TRUE(runsToTheEnd());
  EXPECT_EQ(line.openedWith, line.openFailure);
  // The drop file was read without trouble; a failed open shows the RBBS wording whatever kind of
  // drop file was used, with that file's own path.
  EXPECT_EQ(console.written, "ERRROR WITH RBBS's MESSAGE FILE DOOR.SYS\n");
  EXPECT_TRUE(dtrWasRaised());
  EXPECT_FALSE(logged());
}

TEST_F(ErrorTrapTest, DoorDefMissingOrUnreadableOrShort) {
  // Missing: its message, and no register is known to raise DTR with.
  EXPECT_TRUE(runsToTheEnd());
  EXPECT_EQ(console.written, "ERROR WITH DOOR's DEF FILE\n");
  EXPECT_TRUE(line.registerWrites.empty());
  EXPECT_FALSE(logged());

  // Not readable (a directory): the code's own message.
  console.written.clear();
  resetCallState();  // the next run, which reads DOOR.DEF again
  std::filesystem::create_directory(directory / "DOOR.DEF");
  EXPECT_TRUE(runsToTheEnd());
  EXPECT_EQ(console.written, "PATH/FILE ACCESS ERROR\n");
  EXPECT_TRUE(line.registerWrites.empty());
  EXPECT_FALSE(logged());

  // Six items: reading the seventh runs past the end, which is logged.
  std::filesystem::remove(directory / "DOOR.DEF");
  resetCallState();
  writeFile("DOOR.DEF", "Pat\r\nJones\r\nDOOR.SYS\r\nCOM1\r\nTEST BBS\r\n5\r\n");
  EXPECT_TRUE(runsToTheEnd());
  // Code 62 has no message in DOOR.DEF's stage, so it is treated as an unlisted failure and
  // logged.
  EXPECT_EQ(recordsOf(readFile("ERRORS.DOR")),
            std::vector<std::string>{"Error > 62 File >ZAQ Reader Date >06-15-2026 12:00:00"});
  EXPECT_TRUE(line.registerWrites.empty());
}

// The menu loop with HEADLINE.ZAQ chosen, the failure handled, and 20 typed at the
// next menu; the bulletin is open or not as each menu prompt goes out.
class BulletinFailureTest : public ErrorTrapTest {
 protected:
  void SetUp() override {
    ErrorTrapTest::SetUp();
    startRemoteCall(false, false);
    writeFile("HEADLINE.ZAQ", "first line\r\nsecond line\r\n");
  }
  bool runMenu() {
    return endsDoor([] { runMainMenuLoop(0); });
  }
  std::vector<bool> bulletinOpenAtMenuPrompts;
  // Called before the bytes go out, so it records whether the bulletin is open at that moment. A
  // prompt is seen only if its words arrive in a single send.
  void watchMenuPrompts(std::string_view bytes) {
    if (bytes.find("SELECT A NUMBER") != std::string_view::npos)
      bulletinOpenAtMenuPrompts.push_back(openFiles.bulletinFile != nullptr);
  }
};

TEST_F(BulletinFailureTest, DeviceTimeoutWhileSendingGoesToTheMenuWithEitherAnswer) {
  for (const char* answer : {"C", "Q"}) {
    SCOPED_TRACE(answer);
    freshRemoteCall(false, false);
    bulletinOpenAtMenuPrompts.clear();
    int timeouts = 1;
    line.beforeSend = [this, &timeouts](std::string_view bytes) {
      watchMenuPrompts(bytes);
      // The text is tested before the counter, so only a send of the second line uses up the one
      // timeout; a later send of it would pass.
      if (bytes.find("second line") != std::string_view::npos && timeouts-- > 0)
        throw DoorFailure(code::DeviceTimeout);
    };
    // All input is typed ahead: 1 chooses the bulletin, the answer goes to the trap's page prompt,
    // and 20 leaves at the second menu.
    line.type("1\r" + std::string(answer) + "\r20\r");
    EXPECT_TRUE(runMenu());
    // The throw comes before the bytes are recorded, so the message follows the first line
    // directly.
    std::size_t timeout = line.sent.find("first line\r\n DEVICE TIMEOUT\r\n");
    ASSERT_NE(timeout, std::string::npos);
    EXPECT_NE(line.sent.find(pagePromptText, timeout), std::string::npos);
    // Closed at the first prompt because nothing was opened yet, and at the second because the
    // failure must not leave the bulletin open.
    EXPECT_EQ(bulletinOpenAtMenuPrompts, (std::vector<bool>{false, false}));
    EXPECT_NE(line.sent.find("Returning to TEST BBS"), std::string::npos);
    EXPECT_FALSE(dtrWasRaised());
    EXPECT_FALSE(logged());
  }
}

TEST_F(BulletinFailureTest, ALineThatStaysDeadEndsTheDoorInsideTheTrap) {
  line.type("1\r");
  int failedSends = 0;
  line.beforeSend = [&failedSends](std::string_view bytes) {
    // Sends pass until the second line comes up. From then on the count is no longer 0 and each
    // send fails, whatever its text.
    if (failedSends == 0 && bytes.find("second line") == std::string_view::npos) return;
    // A trap that took its own failure again would go round without end.
    if (++failedSends > 10) throw std::runtime_error("the trap was entered again");
    throw DoorFailure(code::DeviceTimeout);
  };
  EXPECT_TRUE(runMenu());
  EXPECT_EQ(failedSends, 2);  // the bulletin line and the trap's message
  EXPECT_EQ(line.sent.find("DEVICE TIMEOUT"), std::string::npos);
  EXPECT_EQ(line.closes, 1);
  EXPECT_FALSE(dtrWasRaised());
  EXPECT_FALSE(logged());
}

TEST_F(BulletinFailureTest, ADeviceIoErrorOnTheLineIsSkipped) {
  line.beforeSend = [](std::string_view bytes) {
    if (bytes.find("line") != std::string_view::npos) raiseFailure(code::DeviceIoError);
  };
  line.type("1\rC\r20\r");
  EXPECT_TRUE(runMenu());
  // Both lines arrive although each raised the error: for this code raiseFailure returns and the
  // send goes on, where a plain throw would have lost the line.
  EXPECT_NE(line.sent.find("first line\r\nsecond line\r\n"), std::string::npos);
  EXPECT_EQ(occurrences(line.sent, " SELECT A NUMBER ->"), 2);
  EXPECT_FALSE(logged());
}

// Root may write a read-only file, so the menu runs in a child that has become an
// ordinary user; it reports what the caller received and how the door ended.
TEST_F(BulletinFailureTest, ReadOnlyBulletinIsPermissionDeniedThenHandsBackOrReturnsToTheMenu) {
  ASSERT_EQ(chmod("HEADLINE.ZAQ", 0444), 0);
  // The child's new user must be able to enter the directory; otherwise the bulletin could not be
  // reached and the failure would be a different one.
  ASSERT_EQ(chmod(directory.c_str(), 0755), 0);
  for (const char* typed : {"1\rC\r", "1\rQ\r20\r"}) {
    SCOPED_TRACE(typed);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    // The child works on its own copy of the fixture, so both cases start from the same untouched
    // call and nothing has to be reset between them.
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      close(report[0]);
      // The group goes first, because a process that has given up root can no longer change it.
      // Status 99 marks a failure here, 98 an incomplete report.
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
      line.type(typed);
      bool ended = runMenu();
      std::string outcome = (ended ? "ended " : "returned ") +
                            std::string(dtrWasRaised() ? "DTR" : "") + "\n" + line.sent;
      ssize_t written = write(report[1], outcome.data(), outcome.size());
      // _exit skips destructors and exit handlers, so the child does not run the test's tear-down
      // on the directory that the parent still uses.
      _exit(written == static_cast<ssize_t>(outcome.size()) ? 0 : 98);
    }
    // The read below sees the end of the pipe only when no write end is open, and the parent's own
    // copy would keep it waiting for ever.
    close(report[1]);
    std::string outcome;
    char buffer[4096];
    // The pipe is emptied before the wait for the child: a child blocked on a full pipe would
    // never exit.
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
      outcome.append(buffer, got);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    bool quit = std::string(typed).find('Q') != std::string::npos;
    std::string sent = outcome.substr(outcome.find('\n') + 1);
    // The first line of the report keeps the blank after "ended" even when DTR was not raised, as
    // with Q, where 20 leaves from the menu.
    EXPECT_EQ(outcome.substr(0, outcome.find('\n')), quit ? "ended " : "ended DTR");
    std::size_t denied = sent.find("PERMISSION DENIED\r\n");
    ASSERT_NE(denied, std::string::npos);
    EXPECT_NE(sent.find(pagePromptText, denied), std::string::npos);
    EXPECT_EQ(occurrences(sent, " SELECT A NUMBER ->"), quit ? 2 : 1);
    EXPECT_EQ(sent.find("Returning to TEST BBS") != std::string::npos, quit);
  }
  EXPECT_FALSE(logged());
}

// Nodes of one BBS share ERRORS.DOR: records logged at the same moment stay whole.
TEST_F(ErrorTrapTest, SeveralProcessesLoggingAtOnceLeaveWholeRecords) {
  constexpr int children = 8, recordsEach = 200;
  startRemoteCall(false, false);
  const std::vector<int> statuses = exitStatusesOf(children, [](int child) {
    for (int i = 0; i < recordsEach; ++i) {
      try {
        // Codes 100 to 107 are unlisted, so each call logs one record, and the last digit tells
        // which child wrote it.
        handleError(100 + child);
      } catch (const DoorEnded&) {
        continue;
      }
      // Reached only if handleError returned instead of ending the door; the parent then sees
      // status 1 for this child.
      return 1;
    }
    return 0;
  });
  EXPECT_EQ(statuses, std::vector<int>(children, 0));
  // The whole record must match, so two records mixed together or one cut short fail. The time is
  // fixed because no child moves its clock.
  const std::regex wholeRecord(R"(Error > 10([0-7]) File >ZAQ Reader Date >06-15-2026 12:00:00)");
  std::map<int, int> perChild;
  for (const std::string& record : recordsOf(readFile("ERRORS.DOR"))) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(record, match, wholeRecord)) << record;
    ++perChild[std::stoi(match[1])];
  }
  ASSERT_EQ(perChild.size(), static_cast<std::size_t>(children));
  // Whole records alone would not show that one was overwritten; a lost record leaves its child
  // with fewer than 200.
  for (auto [child, count] : perChild) EXPECT_EQ(count, recordsEach) << child;
}

}  // namespace
}  // namespace zaq::test
