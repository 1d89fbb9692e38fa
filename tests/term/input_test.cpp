// Line input: typeahead, erase, the line limit, dropped keys, echo by local mode and
// snoop, the inactivity time-out, carrier loss, midnight, and the three ways out.
#include "term/input.h"

#include "core/door_state.h"
#include "platform/end_signals.h"
#include "platform/time_of_day.h"
#include "support/door_fixture.h"
#include "term/caller_charset.h"
#include "term/carrier.h"
#include "term/output.h"
#include "term/terminal_state.h"

namespace zaq::test {
namespace {

class InputTest : public DoorTest {
 protected:
  // Runs readLine expecting it to end the door; the seconds the wait took.
  double secondsUntilTheDoorEnds() {
    double start = clock.monotonicSeconds();
    EXPECT_TRUE(endsDoor([] { readLine(); }));
    return clock.monotonicSeconds() - start;
  }
};

TEST_F(InputTest, TypeAheadAnswersTheNextQuestions) {
  struct Case {
    const char* typed;
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {"A;\r", {"A", ""}},
      {";\r", {"", ""}},
      {"1;;2\r", {"1", "", "2"}},
      {"1;2;3\r", {"1", "2", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    freshRemoteCall(true, false);
    line.type(c.typed);
    for (const std::string& answer : c.answers) {
      long pausesBefore = clock.pauses;
      EXPECT_EQ(readLine(), answer);
      EXPECT_EQ(inputState.lineBuffer, answer);
      EXPECT_EQ(clock.pauses, pausesBefore);  // queued keys answer without waiting
    }
    EXPECT_EQ(inputState.typeAhead, "");
  }
}

TEST_F(InputTest, QueuedKeysAreEchoedAsIfTyped) {
  startRemoteCall(true, false);
  line.type("1;23\r");
  readLine();
  line.sent.clear();
  EXPECT_EQ(readLine(), "23");
  EXPECT_EQ(line.sent, "23\r\n");
}

TEST_F(InputTest, EraseOnBothScreens) {
  startRemoteCall(true, false);
  line.type(
      "\x08"
      "ab\x07"
      "c\r");
  EXPECT_EQ(readLine(), "ac");
  EXPECT_EQ(line.sent,
            "ab\x08 \x08"
            "c\r\n");  // the erase on the empty line shows nothing
  EXPECT_EQ(console.model.rowText(1).substr(0, 3), "ac ");
}

TEST_F(InputTest, The256thKeyIsEchoedButNotStored) {
  startRemoteCall(true, false);
  line.type(std::string(255, 'x') + "y\x08\r");
  std::string answer = readLine();
  EXPECT_EQ(answer, std::string(254, 'x'));
  EXPECT_EQ(line.sent, std::string(255, 'x') + "y\x08 \x08\r\n");
}

TEST_F(InputTest, KeptAndDroppedCodes) {
  startRemoteCall(true, false);
  line.type(
      "a\n\x1b\x7f\x80\x81\x1f\xff"
      "b\r\n");
  console.pressScanKey(72);  // an arrow key: two bytes, dropped
  EXPECT_EQ(readLine(),
            "a\x7f\x80"
            "b");
  EXPECT_EQ(line.sent,
            "a\x7f\x80"
            "b\r\n");
  // The LF after the CR is still waiting and is dropped at the next question.
  line.type("z\r");
  EXPECT_EQ(readLine(), "z");
}

// DEL is the Backspace key of PuTTY, xterm and xterm.js: it erases for a UTF-8 caller,
// and for a code page 437 caller only with --del-erases; otherwise it is a character,
// as it always was.
TEST_F(InputTest, DelErasesForAUtf8CallerOrWithDelErases) {
  const std::string typed =
      "\x7f"
      "ab\x7f"
      "c\r";  // on the empty line DEL erases nothing
  const std::string stored =
      "\x7f"
      "ab\x7f"
      "c";
  struct Case {
    CharsetSetting charset;
    bool delErases;
    std::string answer;
    std::string sent;
  } cases[] = {
      {CharsetSetting::Cp437, false, stored, stored + "\r\n"},
      {CharsetSetting::Cp437, true, "ac",
       "ab\x08 \x08"
       "c\r\n"},
      {CharsetSetting::Utf8, false, "ac",
       "ab\x08 \x08"
       "c\r\n"},
      {CharsetSetting::Utf8, true, "ac",
       "ab\x08 \x08"
       "c\r\n"},
      {CharsetSetting::Ascii, false, stored, stored + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.charset) * 2 + c.delErases);
    freshRemoteCall(true, false);
    doorConfig.charset = c.charset;
    doorConfig.charsetGiven = true;
    doorConfig.delErases = c.delErases;
    chooseCallerCharset();
    line.type(typed);
    EXPECT_EQ(readLine(), c.answer);
    EXPECT_EQ(line.sent, c.sent);
  }
}

TEST_F(InputTest, LocalKeysAnswerARemotePromptAndComeFirst) {
  startRemoteCall(false, false);
  console.type("L");
  line.type("R\r");
  EXPECT_EQ(readLine(), "LR");
  EXPECT_EQ(line.sent, "LR\r\n");
  EXPECT_EQ(lastText(), "");  // the end of the line is an output of the empty text
}

TEST_F(InputTest, LastTextIsEachStoredKey) {
  startRemoteCall(true, false);
  line.type("qw");
  line.type("\r", 5);
  // Stop the wait once both keys are in: the clock's pause limit ends it.
  clock.pauseLimit = clock.pauses + 2;
  EXPECT_THROW(readLine(), std::runtime_error);
  EXPECT_EQ(inputState.lineBuffer, "qw");
  EXPECT_EQ(lastText(), "w");
}

TEST_F(InputTest, EchoFollowsLocalModeAndSnoop) {
  struct Case {
    bool local, snoop;
    const char* shownLocally;
    const char* sent;
  };
  const Case cases[] = {
      {false, true, "ab", "ab\r\n"},
      {false, false, "", "ab\r\n"},
      {true, false, "ab", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownLocally);
    freshCase();
    if (c.local)
      startLocalCall(false);
    else
      startRemoteCall(c.snoop, false);
    callerRecord.snoop = c.snoop;
    console.type("ab\r");
    EXPECT_EQ(readLine(), "ab");
    EXPECT_EQ(console.model.rowText(1).substr(0, 2),
              (c.shownLocally + std::string("  ")).substr(0, 2));
    EXPECT_EQ(line.sent, c.sent);
  }
}

TEST_F(InputTest, SnoopOffStillErasesLocally) {
  startRemoteCall(false, false);
  console.model.write("XY");
  line.type("ab\x08\r");
  EXPECT_EQ(readLine(), "a");
  EXPECT_EQ(console.model.rowText(1).substr(0, 2), "X ");
  EXPECT_EQ(console.model.cursorColumn(), 2);
}

TEST_F(InputTest, LocalModeReadsOnlyTheKeyboardAndNeverTimesOut) {
  startLocalCall(false);
  line.open("COM1");  // even an open line is not read in local mode
  line.type("no\r");
  line.dropCarrier();
  console.type("ok\r", 3600);
  EXPECT_EQ(readLine(), "ok");
  EXPECT_TRUE(line.sent.empty());
  EXPECT_TRUE(line.registerReads.empty());
  EXPECT_EQ(line.bytesWaiting(), 3);
}

TEST_F(InputTest, InactivityTimeOutQuotesTheTextAsRead) {
  struct Case {
    const char* minutesText;
    double seconds;
  };
  const Case cases[] = {
      {"5", 301},      // the deadline's own second is still the caller's
      {" 2.5x", 151},  // leading blanks and a fraction
      {"abc", 1},      // no number: over once the clock moves past the starting second
      {"", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutesText);
    freshRemoteCall(true, false);
    doorConfig.inactivityMinutesText = c.minutesText;
    EXPECT_DOUBLE_EQ(secondsUntilTheDoorEnds(), c.seconds);
    EXPECT_EQ(line.sent,
              "NO INPUT IN " + std::string(c.minutesText) + " MINUTES! YOU'RE LOGGED OFF!\r\n");
    EXPECT_FALSE(line.isOpen());
  }
}

TEST_F(InputTest, SlowTypingIsEndedInTheMiddleOfTheLine) {
  startRemoteCall(true, false);
  doorConfig.inactivityMinutesText = "1";
  line.type("a", 20);
  line.type("b", 50);
  line.type("c\r", 70);
  EXPECT_DOUBLE_EQ(secondsUntilTheDoorEnds(), 61);
  EXPECT_EQ(inputState.lineBuffer, "ab");
}

TEST_F(InputTest, CarrierLossEndsTheWait) {
  for (bool snoop : {true, false}) {
    SCOPED_TRACE(snoop);
    freshRemoteCall(snoop, false);
    line.dropCarrier(30);
    EXPECT_DOUBLE_EQ(secondsUntilTheDoorEnds(), 30);
    EXPECT_EQ(console.model.rowText(1).substr(0, 21),
              snoop ? "(**CARRIER DROPPED**)" : std::string(21, ' '));
    EXPECT_EQ(console.model.cursorRow(), snoop ? 2 : 1);
    EXPECT_EQ(line.sent, "");  // nothing goes to a caller who has gone
    EXPECT_FALSE(line.isOpen());
  }
}

// The first end signal (the BBS dropping the node) is a lost carrier for every wait:
// a remote or local call's prompt, and the sysop's own keyboard line.
TEST_F(InputTest, AnEndSignalEndsEveryWaitAsALostCarrier) {
  const std::vector<std::pair<std::string, std::function<void()>>> waits{
      {"remote prompt",
       [this] {
         startRemoteCall(true, false);
         readLine();
       }},
      {"local prompt",
       [this] {
         startLocalCall();
         readLine();
       }},
      {"keyboard line",
       [this] {
         startRemoteCall(true, false);
         readKeyboardLine();
       }},
  };
  for (const auto& [name, wait] : waits) {
    SCOPED_TRACE(name);
    freshCase();
    endSignal = 1;
    EXPECT_TRUE(endsDoor(wait));
    EXPECT_EQ(console.model.rowText(1).substr(0, 21), "(**CARRIER DROPPED**)");
    EXPECT_EQ(line.sent, "");
    EXPECT_FALSE(line.isOpen());
  }
}

TEST_F(InputTest, CarrierLossAfterAnOutputEndsTheCall) {
  startRemoteCall(false, false);
  line.dropCarrier();
  EXPECT_TRUE(endsDoor([] { printLine("Hi"); }));
  EXPECT_EQ(line.sent, "Hi\r\n");
  EXPECT_EQ(console.model.rowText(1), std::string(80, ' '));  // snoop off: nothing locally
  EXPECT_EQ(line.closes, 1);
}

TEST_F(InputTest, WaitPausesUntilTheNextWholeSecond) {
  startRemoteCall(true, false);
  clock.advance(0.25);
  line.type("k\r", 9.75);  // ready at the tenth whole second
  EXPECT_EQ(readLine(), "k");
  // 0.75 s to the first whole second, then one pause per second: no spinning.
  EXPECT_EQ(clock.pauses, 10);
}

// A line on which the caller's hang-up wakes a wait by itself (a pseudo-terminal, a
// socket) needs no wake-ups for its carrier: a prompt sleeps until a key comes or the
// inactivity time-out is due, and a local prompt until a key.
TEST_F(InputTest, AnIdlePromptSleepsUntilAKeyOrItsDeadline) {
  startRemoteCall(true, false);
  line.carrierPoll = -1;
  clock.advance(0.25);
  line.type("k\r", 200);
  EXPECT_EQ(readLine(), "k");
  EXPECT_EQ(clock.pauses, 1);

  long pausesBefore = clock.pauses;
  double start = clock.monotonicSeconds();
  EXPECT_TRUE(endsDoor([] { readLine(); }));
  // Five minutes from 12:03:20.25: the time-out is due at the first second past them.
  EXPECT_DOUBLE_EQ(clock.monotonicSeconds() - start, 300.75);
  EXPECT_EQ(clock.pauses - pausesBefore, 1);
  EXPECT_NE(line.sent.find("NO INPUT IN 5 MINUTES!"), std::string::npos);

  resetCallState();
  startLocalCall();
  pausesBefore = clock.pauses;
  console.type("L\r", 7200);
  EXPECT_EQ(readLine(), "L");
  EXPECT_EQ(clock.pauses - pausesBefore, 1);
}

TEST_F(InputTest, WaitPastMidnightStillTimesOut) {
  clock.setTime(23, 58, 0);
  startClockDays();
  startRemoteCall(true, false);
  EXPECT_DOUBLE_EQ(secondsUntilTheDoorEnds(), 301);
  WallTime now = clock.now();
  EXPECT_EQ(now.hour * 3600 + now.minute * 60 + now.second, 3 * 60 + 1);
}

// A clock that is set back once the door has waited a while, as the system's clock can be.
class SetBackClock : public FakeClock {
 public:
  void pause(const std::vector<int>& fds, int timeoutMs) override {
    FakeClock::pause(fds, timeoutMs);
    if (++passes == 100) setWallClockOnly(11, 0, 0);
  }
  int passes = 0;
};

TEST_F(InputTest, AClockSetBackDoesNotEndTheWait) {
  SetBackClock setBack;
  setBack.setTime(12, 0, 0);
  platform.clock = &setBack;
  startClockDays();
  startRemoteCall(true, false);
  double start = setBack.monotonicSeconds();
  EXPECT_TRUE(endsDoor([] { readLine(); }));
  // 100 s before the clock went back an hour, then the wait's five minutes of clock time.
  EXPECT_DOUBLE_EQ(setBack.monotonicSeconds() - start, 100 + 3600 + 301);
  EXPECT_EQ(line.sent, "NO INPUT IN 5 MINUTES! YOU'RE LOGGED OFF!\r\n");
}

TEST_F(InputTest, KeyboardLineIsLocalOnly) {
  startRemoteCall(false, false);
  line.type("zz\r");
  console.type(
      "1\x08"
      "2.5\r");
  EXPECT_EQ(readKeyboardLine(), "2.5");
  EXPECT_EQ(console.model.rowText(1).substr(0, 4), "2.5 ");
  EXPECT_EQ(console.model.cursorRow(), 2);
  EXPECT_TRUE(line.sent.empty());
  EXPECT_EQ(line.bytesWaiting(), 3);
}

TEST_F(InputTest, ReturnToBbs) {
  for (bool ansiColour : {false, true}) {
    freshRemoteCall(true, ansiColour);
    terminalState.textStyle = {7, 0, 1, 0};
    EXPECT_TRUE(endsDoor(returnToBbs));
    EXPECT_EQ(line.writes,
              std::vector<std::string>{ansiColour ? "\x1b[37;40;1mReturning to TEST BBS\r\x1b[0m\n"
                                                  : "Returning to TEST BBS\r\n"});
    EXPECT_FALSE(line.isOpen());
    EXPECT_TRUE(line.registerWrites.empty());
  }
}

// Records the order of closing the line and writing the modem-control register.
class OrderLine : public FakeLine {
 public:
  using FakeLine::FakeLine;
  void close() override {
    FakeLine::close();
    events += "close ";
  }
  void writeIoPort(std::uint16_t address, std::uint8_t value) override {
    FakeLine::writeIoPort(address, value);
    events += "write ";
  }
  std::string events;
};

TEST_F(InputTest, HandBackRaisesDtrAfterTheClose) {
  struct Case {
    bool local;
    std::uint16_t controlPort;
    std::string events;
  };
  const Case cases[] = {
      {false, 1020, "close write "},
      {true, 764, "write "},  // local mode: no line to close, the register step all the same
      {false, 0, "close "},   // no address known yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controlPort);
    resetCallState();
    OrderLine orderLine(clock);
    platform.line = &orderLine;
    if (c.local)
      startLocalCall(false);
    else
      orderLine.open("COM1");
    doorConfig.modemControlPort = c.controlPort;
    callerRecord.localMode = c.local;
    EXPECT_TRUE(endsDoor(endDoorKeepingLine));
    EXPECT_EQ(orderLine.events, c.events);
    if (c.controlPort != 0) {
      // Read 0x0A (DTR off, RTS and OUT2 on): bit 0 set, every other bit kept.
      ASSERT_EQ(orderLine.registerWrites.size(), 1u);
      EXPECT_EQ(orderLine.registerWrites[0],
                (std::pair<std::uint16_t, std::uint8_t>{c.controlPort, 0x0B}));
      EXPECT_TRUE(orderLine.dtr);
    }
  }
  platform.line = &line;
}

TEST_F(InputTest, EndDoorClosesWithoutTextOrRegisterStep) {
  startRemoteCall(true, true);
  EXPECT_TRUE(endsDoor(endDoor));
  EXPECT_TRUE(line.sent.empty());
  EXPECT_TRUE(line.registerWrites.empty());
  EXPECT_EQ(line.closes, 1);
}

}  // namespace
}  // namespace zaq::test
