// The sysop's hot keys: F8 answers and what they do to the caller's time, F9 both
// ways, chat from both sides, local mode, and the rule for a key pressed again while
// its own action runs.
#include "sysop/hot_keys.h"

#include <cmath>

#include "core/door_state.h"
#include "core/failure.h"
#include "platform/time_of_day.h"
#include "setup/drop_files.h"
#include "support/door_fixture.h"
#include "sysop/time_limit.h"
#include "term/caller_charset.h"
#include "term/input.h"
#include "term/output.h"
#include "term/terminal_state.h"

namespace zaq::test {
namespace {

const std::string chatBanner = "\r\n\r\nYo!  This is Pat,\r\n";
const std::string chatEnd = "\r\nChat mode terminated\r\n";

class HotKeysTest : public DoorTest {
 protected:
  // A remote call at 12:00:00 with 25 minutes left.
  void startCall(bool snoop = true) {
    freshRemoteCall(snoop, false);
    doorConfig.doorMinutes = 25;
    startTimeLimit();
  }
};

TEST_F(HotKeysTest, ForceOffAnswers) {
  struct Case {
    const char* answer;
    double seconds;  // the new deadline from now; < 0 for "unchanged"
    const char* announced;
    bool endsCall;  // the deadline has passed by the empty line that follows
  } cases[] = {
      {"", -1, nullptr, false},
      {"10", 600, "YOU MUST BE OFF in 10 minutes!", false},
      {"1.5", 90, "YOU MUST BE OFF in 1.5 minutes!", false},
      {"soon", 0, "YOU MUST BE OFF in 0 minutes!", false},
      {"-3", -180, "YOU MUST BE OFF in-3 minutes!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    startCall();
    timeLimit.warnMinutes = 2;
    timeLimit.warningArmed = false;
    inputState.lineBuffer = "half";
    inputState.typeAhead = "2\r";
    double oldDeadline = timeLimit.deadline;
    console.pressHotKey(HotKey::F8);
    console.type(std::string(c.answer) + "\r");
    EXPECT_EQ(endsDoor([] { pollingPoint(); }), c.endsCall);

    std::string prompt = "Minutes till user forced off? [ 25 ] " + std::string(c.answer) + "\n";
    ASSERT_EQ(console.written.substr(0, prompt.size()), prompt);
    EXPECT_EQ(line.sent.find("Minutes till"), std::string::npos);
    if (!c.announced) {
      EXPECT_EQ(console.written, prompt);
      EXPECT_EQ(line.sent, "");
      EXPECT_EQ(timeLimit.deadline, oldDeadline);
      EXPECT_EQ(timeLimit.warnMinutes, 2);
      EXPECT_EQ(inputState.lineBuffer, "half");
      EXPECT_EQ(inputState.typeAhead, "2\r");
      continue;
    }
    std::string announcement = std::string(c.announced) +
                               "\r\nPlease complete what you are doing within that time\r\n\r\n";
    EXPECT_EQ(line.sent.substr(0, announcement.size()), announcement);
    EXPECT_NE(console.written.find(std::string(c.announced) + "\n"), std::string::npos);
    EXPECT_EQ(timeLimit.deadline, doorTime() + c.seconds);
    if (c.endsCall) {
      EXPECT_NE(line.sent.find(announcement + "TIME LIMIT EXCEEDED!\r\n"), std::string::npos);
      continue;
    }
    EXPECT_EQ(inputState.lineBuffer, "");
    EXPECT_EQ(inputState.typeAhead, "");
    // The warning is armed again; it comes at once when less than 3 minutes are left.
    bool warned = line.sent.find("MINUTES REMAINING!!") != std::string::npos;
    EXPECT_EQ(warned, c.seconds < 180);
    EXPECT_EQ(timeLimit.warnMinutes, warned ? std::floor(c.seconds / 60) : 5);
  }
}

TEST_F(HotKeysTest, ForceOffTenMinutesEndsTheCallAtTheFirstOutputAfterThem) {
  startCall();
  console.pressHotKey(HotKey::F8);
  console.type("10\r");
  pollingPoint();
  clock.advance(600);
  EXPECT_FALSE(endsDoor([] { printLine("still here"); }));
  clock.advance(1);
  EXPECT_TRUE(endsDoor([] { printLine("gone"); }));
  EXPECT_NE(line.sent.find("TIME LIMIT EXCEEDED!"), std::string::npos);
}

TEST_F(HotKeysTest, LocalModeForceOffWorksSnoopAndChatDoNothing) {
  startLocalCall();
  doorConfig.doorMinutes = 25;
  startTimeLimit();
  console.pressHotKey(HotKey::F9);
  console.pressHotKey(HotKey::F10);
  console.pressHotKey(HotKey::F8);
  console.type("5\r");
  pollingPoint();
  EXPECT_TRUE(callerRecord.snoop);
  EXPECT_EQ(line.sent, "");
  EXPECT_EQ(console.written,
            "Minutes till user forced off? [ 25 ] 5\n"
            "YOU MUST BE OFF in 5 minutes!\n"
            "Please complete what you are doing within that time\n\n");
  EXPECT_EQ(timeLimit.deadline, doorTime() + 300);
}

TEST_F(HotKeysTest, SnoopOffClearsTheScreenAndOnAgainShowsSnoopOn) {
  startCall(true);
  callerRecord.firstName = "John";
  callerRecord.lastName = "Smith";
  callerRecord.timeOn = "12:00:00";
  console.write("the menu");
  console.pressHotKey(HotKey::F9);
  pollingPoint();
  EXPECT_FALSE(callerRecord.snoop);
  EXPECT_TRUE(console.model.cursorHidden());
  EXPECT_EQ(console.written, "the menu\x0c");
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(console.model.rowText(row), std::string(80, ' ')) << row;
  printLine("not mirrored");
  EXPECT_EQ(console.model.rowText(1), std::string(80, ' '));
  console.written.clear();

  console.pressHotKey(HotKey::F9);
  pollingPoint();
  EXPECT_TRUE(callerRecord.snoop);
  // Written on row 24; its line end scrolls rows 1 to 24 up by one.
  EXPECT_EQ(console.model.rowText(23).substr(0, 9), "SNOOP ON ");
  EXPECT_EQ(console.written.substr(0, 9), "SNOOP ON\n");
  EXPECT_EQ(console.model.rowText(25).substr(0, 30), "   John Smith * [F8] ForceOff ");
  EXPECT_EQ(line.sent, "not mirrored\r\n");

  // Two presses taken at one polling point both run.
  console.pressHotKey(HotKey::F9);
  console.pressHotKey(HotKey::F9);
  pollingPoint();
  EXPECT_TRUE(callerRecord.snoop);
  EXPECT_EQ(occurrences(console.written, "SNOOP ON"), 2);
}

TEST_F(HotKeysTest, ChatWithSnoopOffShowsBothSidesTypingButNotTheGreeting) {
  startCall(false);
  setLastText(" SELECT A NUMBER ->");
  console.pressHotKey(HotKey::F10);
  line.type("hi\r", 1);
  console.type("yo\r", 2);
  line.type("x\x08", 3);
  console.type("z\x08", 4);
  line.type("\x7f", 5);
  console.pressScanKey(59, 6);  // F1: a key without a character
  line.type("\x1b", 7);
  line.type("after", 7);
  pollingPoint();

  EXPECT_EQ(line.sent, chatBanner + "hi\r\n" + "yo\r\n" + "x\b \b" + "z\b \b" + "\x7f" +
                           std::string("\0;", 2) + chatEnd + " SELECT A NUMBER ->\r\n");
  EXPECT_EQ(console.written, "SysOp - Hit ESC to exit chat mode\nhi\ryo\rx\x1d \x1dz\x1d \x1d\x7f" +
                                 std::string("\0;", 2));
  EXPECT_EQ(line.bytesWaiting(), 5);  // what followed the ESC is left for the door
  EXPECT_EQ(inputState.lineBuffer, "");
}

// A UTF-8 caller's DEL is its Backspace in the chat too.
TEST_F(HotKeysTest, AUtf8CallersDelErasesInTheChat) {
  startCall(false);
  doorConfig.charset = CharsetSetting::Utf8;
  chooseCallerCharset();
  console.pressHotKey(HotKey::F10);
  line.type("x\x7f\x1b", 1);
  pollingPoint();
  EXPECT_EQ(line.sent, chatBanner + "x\b \b" + chatEnd + "\r\n");
  EXPECT_EQ(console.written, "SysOp - Hit ESC to exit chat mode\nx\x1d \x1d");
}

TEST_F(HotKeysTest, EscFromTheSysopEndsTheChatAndReceivedBytesComeFirst) {
  startCall(true);
  console.pressHotKey(HotKey::F10);
  line.type("ab", 1);
  console.type("\x1b", 1);
  pollingPoint();
  EXPECT_EQ(line.sent, chatBanner + "ab" + chatEnd + "\r\n");
  EXPECT_NE(console.written.find("Yo!  This is Pat,\n"), std::string::npos);
  EXPECT_NE(console.written.find("Chat mode terminated\n"), std::string::npos);
}

// A chat from a wait for input; the second one runs across midnight.
TEST_F(HotKeysTest, ChatTimeIsGivenBackAndTheWaitTimesOutFourMinutesAfterIt) {
  for (int hour : {12, 23}) {
    SCOPED_TRACE(hour);
    clock.setTime(hour, 58, 0);
    startClockDays();
    startCall(true);
    doorConfig.inactivityMinutesText = "10";
    double deadline = timeLimit.deadline;
    console.pressHotKey(HotKey::F10, 5);
    console.type("\x1b", 5 + 7 * 60);
    double start = clock.monotonicSeconds();
    EXPECT_TRUE(endsDoor([] { readLine(); }));
    EXPECT_EQ(timeLimit.deadline, deadline + 7 * 60);
    EXPECT_EQ(clock.monotonicSeconds() - start, 5 + 7 * 60 + 241);
    EXPECT_NE(line.sent.find(chatEnd + "\r\nNO INPUT IN 10 MINUTES! YOU'RE LOGGED OFF!\r\n"),
              std::string::npos);
  }
}

// On a line that needs no wake-ups for its carrier the wait sleeps to its deadline; a
// chat in the middle of it moves the deadline, earlier here, and the wait keeps to that.
TEST_F(HotKeysTest, AWaitKeepsToTheDeadlineAChatSets) {
  startCall(true);
  line.carrierPoll = -1;
  doorConfig.inactivityMinutesText = "10";
  console.pressHotKey(HotKey::F10, 5);
  console.type("\x1b", 65);
  double start = clock.monotonicSeconds();
  EXPECT_TRUE(endsDoor([] { readLine(); }));
  EXPECT_EQ(clock.monotonicSeconds() - start, 65 + 241);
  EXPECT_NE(line.sent.find("NO INPUT IN 10 MINUTES! YOU'RE LOGGED OFF!\r\n"), std::string::npos);
}

TEST_F(HotKeysTest, ChatEndsWithTheCarrierAndNeedsAnOpenLine) {
  startCall(true);
  line.close();
  console.pressHotKey(HotKey::F10);
  pollingPoint();
  EXPECT_EQ(line.sent, "");

  line.open("COM1: 19200,N,8,1,CS,DS,CD");
  console.pressHotKey(HotKey::F10);
  line.dropCarrier(3);
  EXPECT_TRUE(endsDoor([] { pollingPoint(); }));
  EXPECT_NE(console.written.find("(**CARRIER DROPPED**)"), std::string::npos);
}

TEST_F(HotKeysTest, ForceOffAndSnoopWorkInsideAChat) {
  startCall(true);
  console.pressHotKey(HotKey::F10);
  console.pressHotKey(HotKey::F8, 1);
  console.type("10\r", 1.5);
  console.pressHotKey(HotKey::F9, 3);
  console.type("\x1b", 4);
  pollingPoint();
  EXPECT_FALSE(callerRecord.snoop);
  EXPECT_NE(line.sent.find("YOU MUST BE OFF in 10 minutes!"), std::string::npos);
  // The ten minutes count from the chat's end, like the rest of the caller's time.
  EXPECT_EQ(timeLimit.deadline, doorTime() + 600);
}

// The caller has one minute; the sysop chats for three, and after two answers F8 in all
// but the first case. The caller's clock stands still in the chat, so neither the chat
// nor the announcement ends the call, and the time left counts from the chat's end.
TEST_F(HotKeysTest, AChatPastTheDeadlineGivesTheCallerTheTimeLeftAfterIt) {
  struct Case {
    const char* answer;  // nullptr: no F8
    const char* announced;
    double secondsLeftAfter;
    bool endsInChat;
  } cases[] = {
      {nullptr, "", 60, false},
      {"10", "YOU MUST BE OFF in 10 minutes!", 600, false},
      // As outside a chat: ended by the empty line after the announcement.
      {"-3", "YOU MUST BE OFF in-3 minutes!", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "no F8");
    startCall(true);
    doorConfig.doorMinutes = 1;
    startTimeLimit();
    timeLimit.warnMinutes = -100;  // keeps the warning of the last minute out of these bytes
    console.pressHotKey(HotKey::F10);
    std::string announced;
    if (c.answer) {
      console.pressHotKey(HotKey::F8, 120);
      console.type(std::string(c.answer) + "\r", 121);
      announced = std::string(c.announced) +
                  "\r\nPlease complete what you are doing within that time\r\n\r\n";
    }
    console.type("\x1b", 180);
    double startedAt = doorTime();
    EXPECT_EQ(endsDoor([] { pollingPoint(); }), c.endsInChat);
    if (c.endsInChat) {
      EXPECT_EQ(line.sent, chatBanner + announced + "TIME LIMIT EXCEEDED!\r\n");
      continue;
    }
    EXPECT_EQ(line.sent, chatBanner + announced + chatEnd + "\r\n");
    EXPECT_EQ(doorTime(), startedAt + 180);
    EXPECT_EQ(timeLimit.deadline, doorTime() + c.secondsLeftAfter);
    clock.advance(c.secondsLeftAfter);
    EXPECT_FALSE(endsDoor([] { printLine("still here"); }));
    clock.advance(1);
    EXPECT_TRUE(endsDoor([] { printLine("gone"); }));
    EXPECT_EQ(occurrences(line.sent, "TIME LIMIT EXCEEDED!"), 1);
  }
}

// A failure of the line ends the chat as ESC would for the caller's time: the minute
// that was left when the chat began is still there after it.
TEST_F(HotKeysTest, AChatCutShortByAFailureStillGivesBackItsTime) {
  startCall(true);
  doorConfig.doorMinutes = 1;
  startTimeLimit();
  timeLimit.warnMinutes = -100;
  console.pressHotKey(HotKey::F10);
  line.type("x", 120);
  line.beforeSend = [](std::string_view bytes) {
    if (bytes == "x") throw DoorFailure(code::DeviceTimeout);
  };
  EXPECT_THROW(pollingPoint(), DoorFailure);
  line.beforeSend = nullptr;
  EXPECT_FALSE(timeLimit.paused);
  EXPECT_EQ(timeLimit.deadline, doorTime() + 60);
  EXPECT_FALSE(endsDoor([] { printLine("the error message"); }));
}

TEST_F(HotKeysTest, AKeyPressedAgainWhileItsActionRunsRunsOnceAfterIt) {
  startCall(true);
  // F10 inside a chat: a second chat after the first.
  console.pressHotKey(HotKey::F10);
  console.pressHotKey(HotKey::F10, 1);
  console.pressHotKey(HotKey::F10, 1.5);
  console.type("\x1b", 2);
  console.type("\x1b", 3);
  pollingPoint();
  EXPECT_EQ(line.sent, chatBanner + chatEnd + "\r\n" + chatBanner + chatEnd + "\r\n");
  EXPECT_FALSE(console.keysLeft());

  // F8 during its own prompt: the second prompt comes after the first answer.
  console.written.clear();
  console.pressHotKey(HotKey::F8);
  console.pressHotKey(HotKey::F8, 0.5);
  console.type("\r", 1.5);
  console.type("7\r", 2.5);
  pollingPoint();
  const std::string prompt = "Minutes till user forced off? [ 25 ] ";
  EXPECT_EQ(console.written.substr(0, 2 * prompt.size() + 1),
            prompt + "\nMinutes till user forced off? [ 24 ] ");  // two seconds later
  EXPECT_NE(console.written.find("YOU MUST BE OFF in 7 minutes!"), std::string::npos);
  EXPECT_EQ(timeLimit.deadline, doorTime() + 420);
}

TEST_F(HotKeysTest, AKeyWhoseActionFailedStillWorks) {
  startCall(true);
  console.pressHotKey(HotKey::F10);
  int failures = 1;
  line.beforeSend = [&failures](std::string_view) {
    if (failures-- > 0) throw DoorFailure(code::DeviceTimeout);
  };
  EXPECT_THROW(pollingPoint(), DoorFailure);
  console.pressHotKey(HotKey::F10);
  console.type("\x1b", 1);
  pollingPoint();
  EXPECT_EQ(line.sent, chatBanner + chatEnd + "\r\n");
}

TEST_F(HotKeysTest, AnActionDuringSetUpRunsWithoutTheSetUpStage) {
  startCall(true);
  setupStage = dropFileStage(DropFileKind::RbbsRecord);
  console.pressHotKey(HotKey::F10);
  console.type("\x1b", 1);
  pollingPoint();
  EXPECT_EQ(setupStage, dropFileStage(DropFileKind::RbbsRecord));  // given back after the action

  console.pressHotKey(HotKey::F10);
  line.beforeSend = [](std::string_view) { throw DoorFailure(code::DeviceTimeout); };
  EXPECT_THROW(pollingPoint(), DoorFailure);
  EXPECT_EQ(setupStage, SetupStage::None);  // the trap sees a failure of the chat, not of set-up
}

TEST_F(HotKeysTest, AHotKeyLeavesThePositionOfTheInterruptedPrint) {
  startCall(true);
  console.pressHotKey(HotKey::F8);
  console.type("10\r");
  terminalState.cursorRow = 13;
  terminalState.cursorColumn = 42;
  printText(" SELECT A NUMBER ->");
  EXPECT_EQ(line.sent,
            "YOU MUST BE OFF in 10 minutes!\r\nPlease complete what you are doing within that "
            "time\r\n\r\n"
            "\x1b[13;42H SELECT A NUMBER ->");
}

TEST_F(HotKeysTest, APressWaitsWhileNoConsoleIsInstalled) {
  startCall(true);
  console.pressHotKey(HotKey::F9);
  platform.console = nullptr;
  pollingPoint();
  EXPECT_TRUE(callerRecord.snoop);
  platform.console = &console;
  pollingPoint();
  EXPECT_FALSE(callerRecord.snoop);
}

}  // namespace
}  // namespace zaq::test
